// The palette's texts, character for character: blanks, line breaks and
// accented letters are part of what the student gets in the code box.
#include "app/editor/palette_tables.h"

#include "app/interpreter/colour_words.h"
#include "app/interpreter/command_rows.h"
#include "app/interpreter/note_and_constant_names.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace palette {
namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

// A template's empty lines hold nothing: End on one stays at its start.
std::vector<std::string> MakeConstructs() {
    const std::string skeleton = "INIZIA" + Blanks(69) + "\r\n" +
                                 "//inserisci qui il codice da eseguire una sola volta all'inizio\r\n" +
                                 "\r\n" +
                                 "CICLO CONTINUO" + Blanks(69) + "\r\n" +
                                 "//inserisci qui il codice da eseguire in continuazione\r\n" +
                                 "\r\n";
    return {
        skeleton,
        "aumenta nome_della_variabile di 10 ",
        "diminuisci nome_della_variabile di 10 ",
        "\r\ni=0\r\nripeti per 10 volte\r\n{\r\n//inserisci qui il codice da ripetere\r\n\r\n\r\n"
        "//puoi utilizzare la variabile 'i' come contatore\r\naumenta i di 1\r\n}\r\n",
        "\r\nripeti finche x<10\r\n{\r\n//inserisci qui il codice da ripetere finche la condizione "
        "(esempio: x<10) è vera\r\n\r\n\r\n}\r\n",
        "\r\nse x=10\r\n{\r\n//inserisci qui il codice da eseguire se la condizione (esempio: x=10) è vera"
        "\r\n\r\n\r\n}\r\n",
    };
}

const std::vector<FunctionCategory> kCategories = {
    {"Disegno geometrico",
     {"disegna cerchio", "disegna rettangolo", "disegna triangolo", "disegna linea", "disegna punto",
      "disegna ellisse", "disegna poligono regolare", "disegna cerchio multicolore", "disegna rettangolo multicolore",
      "disegna triangolo multicolore", "disegna settore circolare", "disegna arco", "disegna righelli",
      "disegna goniometro"}},
    {"Immagini",
     {"ottieni immagine (carica immagine)", "disegna immagine", "ottieni immagine animata (carica immagine)",
      "disegna immagine animata", "disegna fotogramma", "elimina immagine", "timbra con questo elemento",
      "cancella timbri", "disegna pixel art"}},
    {"Colore",
     {"ottieni colore rgb (rosso, verde, blu)", "ottieni colore hsv (tinta, saturazione, luminosità)",
      "ottieni miscela colori (mischia due colori insieme)", "ottieni colore di questo pixel"}},
    {"Scrittura", {"disegna testo", "ottieni stile testo", "fai parlare un elemento", "fai pensare un elemento "}},
    {"Effetti speciali",
     {"disegna effetto speciale animato predefinito", "ottieni particella", "disegna direttamente delle particelle",
      "ottieni generatore di particelle", "attiva generatore di particelle",
      "attiva generatore di particelle solo per un istante",
      "disegna effetto speciale su un elemento quando viene creato", "disegna effetto speciale su un elemento",
      "disegna effetto speciale su un elemento quando viene distrutto"}},
    {"Matematica base",
     {"ottieni il massimo tra", "ottieni il minimo tra", "ottieni la media tra",
      "ottieni il valore più vicino alla media tra", "ottieni l'arrotondamento per difetto di",
      "ottieni l'arrotondamento per eccesso di", "ottieni il quoziente della divisione tra",
      "ottieni il resto della divisione tra", "ottieni il valore intero di", "ottieni il valore decimale di"}},
    {"Matematica",
     {"ottieni la radice quadrata di", "ottieni distanza tra due punti", "ottieni direzione tra due punti",
      "ottieni il valore assoluto di", "ottieni il segno di", "ottieni l'interpolazione lineare tra",
      "ottieni il valore limitato della variabile tra", "ottieni la funzione esponenziale di",
      "ottieni il logaritmo naturale di ", "ottieni il logaritmo in base 2 di", "ottieni il logaritmo in base 10 di",
      "ottieni il logaritmo in base n di"}},
    {"Casualità",
     {"ottieni uno a caso di questi valori", "ottieni un valore compreso tra questi",
      "ottieni un valore intero compreso tra questi", "attiva casualità diversa per ogni avvio"}},
    {"Trigonometria",
     {"ottieni il seno di", "ottieni il coseno di", "ottieni la tangente di", "ottieni l'arcoseno di",
      "ottieni l'arcotangente di", "ottieni l'arcotangente 2 di", "ottieni il valore convertito da radianti a gradi di",
      "ottieni il valore convertito da gradi a radianti di",
      "ottieni la componente x del vettore dato angolo e lunghezza",
      "ottieni la componente y del vettore dato angolo e lunghezza", "ottieni differenza angolare tra"}},
    {"Oggetti",
     {"crea un oggetto", "crea un esemplare", "modifica un elemento", "controllo collisione tra",
      "controllo se esistono esemplari di", "distruggi un esemplare", "distruggi tutti gli esemplari di",
      "controllo se elemento è stato cliccato", "controllo se elemento è cliccato",
      "controllo se elemento tocca bordo finestra", "imposta elemento trascinabile"}},
    {"Ogggetti (avanzate)",
     {"ottieni ultimo esemplare cliccato", "distruggi questi elementi quando collidono tra loro",
      "distruggi elemento quando collide con", "distruggi elemento quando questa sua variabile locale equivale a",
      "distruggi elemento quando esce dalla finestra", "distruggi elementi che si trovano in quest'area rettangolare",
      "distruggi elementi che si trovano in quest'area circolare", "muovi un elemento verso un punto",
      "ottieni distanza tra due elementi", "controllo se ci sono elementi in questo punto",
      "ottieni nome esemplare più vicino a", "ottieni nome esemplare più lontano da"}},
    {"Percorsi",
     {"ottieni un percorso", "assegna un percorso da seguire a un elemento", "ferma movimento di un elemento",
      "ottieni velocità percorrenza percorso", "imposta velocità percorrenza percorso"}},
    {"Tabelle",
     {"crea tabella", "modifica tabella", "ottieni dato da tabella", "riempi tabella", "distruggi tabella",
      "disegna tabella", "esporta tabella", "importa tabella"}},
    {"Arduino", {"ottieni connessione con Arduino", "invia testo ad Arduino", "ottieni testo da Arduino"}},
    {"Varie",
     {"imposta griglia", "imposta schermo intero", "salva schermata", "crea gif animata", "esci dal programma",
      "riavvia il programma", "copia negli appunti", "ottieni testo dagli appunti",
      "ottieni risultato controllo se c'è testo negli appunti"}},
    {"Suono", {"suona", "interrompi tutti i suoni", "ottieni volume principale", "ottieni volume microfono"}},
    {"Suono (avanzate)",
     {"suona audio dinamico", "modifica audio dinamico", "ottieni risultato controllo se sta suonando",
      "metti in pausa questo suono", "riprendi a suonare questo suono",
      "ottieni risultato controllo se questo suono è in pausa", "ottieni posizione attuale traccia del suono",
      "ottieni lunghezza traccia del suono", "modifica posizione ascoltatore"}},
    {"Melodie", {"suona melodia"}},
    {"Tasti virtuali", {"crea tasto virtuale", "crea classe di tasti", "distruggi interfaccia"}},
    {"Opzioni", {"crea interruttore", "crea casella di spunta", "crea gruppo di opzioni", "distruggi interfaccia"}},
    {"Barre di controllo",
     {"crea barra di controllo orizzontale", "crea barra di controllo verticale", "distruggi interfaccia"}},
    {"Caselle di testo",
     {"crea casella di testo", "crea casella di testo multilinea", "imposta testo in una casella di testo",
      "distruggi interfaccia"}},
    {"Analisi testo",
     {"ottieni il simbolo di un testo a una determinata posizione",
      "ottieni il numero di parole specificate in un testo", "ottieni un pezzo di questo testo",
      "ottieni posizione parola"}},
    {"Modifica testo",
     {"ottieni numero da testo", "ottieni testo con parola sostituita",
      "ottieni testo con parola sostituita solo la prima volta",
      "ottieni testo con inserito altro testo a una determinata posizione", "ottieni testo maiuscolo",
      "ottieni testo minuscolo"}},
    {"Crittografia", {"ottieni testo cifrato", "ottieni testo decifrato"}},
    {"File di testo",
     {"scrivi su questo file", "scrivi una nuova linea su questo file", "sovrascrivi su questo file",
      "ottieni testo da questo file", "ottieni una riga di testo da questo file"}},
    {"Date e orari",
     {"ottieni data attuale", "ottieni data attuale come testo", "ottieni giorno attuale",
      "ottieni nome del giorno attuale", "ottieni mese attuale", "ottieni nome del mese attuale",
      "ottieni anno attuale", "ottieni una data", "ottieni risultato controllo se la data è oggi",
      "ottieni elemento da questa data", "ottieni risultato confronto date", "ottieni differenza tra due date"}},
};

// Button k of the functions category opens these categories.
constexpr FunctionGroup kGroups[kFunctionGroupCount] = {{0, 5}, {5, 4}, {18, 4}, {15, 3}, {22, 5}, {9, 6}};

// Name, then what a press inserts before its blank. Names without a row
// here or in the command's language row (command_rows.h) insert themselves.
const std::pair<const char*, const char*> kCallTemplates[] = {
    {"ottieni immagine (carica immagine)", "foto = ottieni immagine --> (NOME:)"},
    {"ottieni immagine animata (carica immagine)", "animazione = ottieni immagine --> (NOME: ) (FOTOGRAMMI: )"},
    {"disegna immagine animata", "disegna immagine --> (IMMAGINE: ) (VELOCITA ANIMAZIONE: )"},
    {"ottieni colore rgb (rosso, verde, blu)", "colore_personalizzato = ottieni colore rgb --> "},
    {"ottieni colore hsv (tinta, saturazione, luminosità)", "colore_personalizzato = ottieni colore hsv --> "},
    {"ottieni miscela colori (mischia due colori insieme)", "colore_personalizzato = ottieni miscela colori da --> "},
};

const Kit kKits[kKitCount] = {
    {"Tutorial", "kit pronti/gioco_direzioni.txt"},
    {"Calcolo area rettangolo", "kit pronti/area_rettangolo.txt"},
    {"Frazioni", "kit pronti/frazioni.txt"},
    {"Grafico", "kit pronti/grafico.txt"},
    {"Goniometro", "kit pronti/goniometro.txt"},
    {"Effetto pulsante", "kit pronti/effetto_pulsante.txt"},
    {"Operatori logici", "kit pronti/operatori_logici.txt"},
    {"Grafica con \"Finche\"", "kit pronti/grafica_con_finche.txt"},
    {"Trova il giorno", "kit pronti/trova_giorno.txt"},
    {"Melodia Fra Martino", "kit pronti/fra_martino.txt"},
    {"Gioco click a tempo", "kit pronti/gioco_click_tempo.txt"},
    {"Gioco delle foglie", "kit pronti/gioco_foglie.txt"},
    {"Gioco inseguimento", "kit pronti/gioco_inseguimento.txt"},
    {"Gioco automobile", "kit pronti/gioco_automobile.txt"},
    {"Colore RGB", "kit pronti/colore_rgb.txt"},
    {"Colore HSV", "kit pronti/colore_hsv.txt"},
    {"Crittografia", "kit pronti/crittografia.txt"},
};

constexpr ColourItem kColours[kColourCount] = {
    {" rosso ", "ROSSO: 255\nVERDE: 0\nBLU: 0"},
    {" rosso vermiglione ", "ROSSO: 227\nVERDE: 66\nBLU: 52"},
    {" corallo ", "ROSSO: 255\nVERDE: 127\nBLU: 80"},
    {" arancione ", "ROSSO: 255\nVERDE: 160\nBLU: 64"},
    {" oro ", "ROSSO: 255\nVERDE: 215\nBLU: 0"},
    {" giallo ", "ROSSO: 255\nVERDE: 255\nBLU: 0"},
    {" castagno ", "ROSSO: 205\nVERDE: 92\nBLU: 92"},
    {" castagno scuro ", "ROSSO: 152\nVERDE: 105\nBLU: 96"},
    {" rosa ", "ROSSO: 255\nVERDE: 192\nBLU: 203"},
    {" bronzo ", "ROSSO: 205\nVERDE: 127\nBLU: 50"},
    {" verde oliva ", "ROSSO: 128\nVERDE: 128\nBLU: 0"},
    {" verde ", "ROSSO: 0\nVERDE: 255\nBLU: 0"},
    {" marrone ", "ROSSO: 128\nVERDE: 0\nBLU: 0"},
    {" rosa vivo ", "ROSSO: 255\nVERDE: 0\nBLU: 127"},
    {" malva ", "ROSSO: 224\nVERDE: 176\nBLU: 255"},
    {" blu ardesia ", "ROSSO: 112\nVERDE: 152\nBLU: 192"},
    {" verde acqua ", "ROSSO: 0\nVERDE: 128\nBLU: 128"},
    {" giada ", "ROSSO: 0\nVERDE: 210\nBLU: 134"},
    {" magenta ", "ROSSO: 255\nVERDE: 0\nBLU: 255"},
    {" viola ", "ROSSO: 143\nVERDE: 0\nBLU: 255"},
    {" blu ", "ROSSO: 0\nVERDE: 0\nBLU: 255"},
    {" azzurro ", "ROSSO: 0\nVERDE: 127\nBLU: 255"},
    {" ciano ", "ROSSO: 0\nVERDE: 255\nBLU: 255"},
    {" verde scuro ", "ROSSO: 0\nVERDE: 128\nBLU: 0"},
    {" bianco ", "ROSSO: 255\nVERDE: 255\nBLU: 255"},
    {" argento ", "ROSSO: 220\nVERDE: 220\nBLU: 220"},
    {" grigio chiaro ", "ROSSO: 192\nVERDE: 192\nBLU: 192"},
    {" grigio ", "ROSSO: 128\nVERDE: 128\nBLU: 128"},
    {" grigio scuro ", "ROSSO: 64\nVERDE: 64\nBLU: 64"},
    {" nero ", "ROSSO: 0\nVERDE: 0\nBLU: 0"},
};

}  // namespace

const ColourItem& ColourAt(int item) { return kColours[item]; }

double ColourNumber(int item) {
    // The language's word: the name without its blanks, inner ones as "_".
    std::string word = kColours[item].text;
    word = word.substr(1, word.size() - 2);
    for (char& c : word)
        if (c == ' ') c = '_';
    const char* number = ColourWord_Number(word);
    return number ? std::strtod(number, nullptr) : -1;
}

int ColourOfNumber(double number) {
    for (int item = 0; item < kColourCount; ++item)
        if (ColourNumber(item) == number) return item;
    return -1;
}

// The piano's keys are the notes without the flats, which share a key with
// the sharp below them; the creator numbers the white keys 0 to 6, then the
// black ones 7 to 11.
const Note& NoteAt(int order) {
    static const std::array<Note, kNoteCount> notes = [] {
        std::array<Note, kNoteCount> keys{};
        int made = 0, white = 0, black = 0;
        for (const NoteName& note : kNoteNames) {
            if (note.step == NoteName::Flat) continue;
            const bool sharp = note.step == NoteName::Sharp;
            keys[size_t(made++)] = {note.spoken, sharp, sharp ? 7 + black++ : white++,
                                    std::strtod(std::string(note.ratio).c_str(), nullptr)};
        }
        return keys;
    }();
    return notes[size_t(order)];
}

const std::string& ConstructTemplate(int construct) {
    static const std::vector<std::string> templates = MakeConstructs();
    return templates.at(size_t(construct));
}

const FunctionCategory& Category(int category) { return kCategories.at(size_t(category)); }

FunctionGroup Group(int button) {
    return button >= 0 && button < kFunctionGroupCount ? kGroups[button] : FunctionGroup{0, 0};
}

std::string CallTemplate(const std::string& name) {
    if (const CommandRow* row = Command_FindPaletteItem(name)) return row->paletteCall ? row->paletteCall : row->words;
    // An item may show its words with a blank after them: its row's text,
    // or, where the row has none, the item's name as it stands.
    const std::string_view words = std::string_view(name).substr(0, name.find_last_not_of(' ') + 1);
    if (const CommandRow* row = Command_FindPaletteItem(words)) return row->paletteCall ? row->paletteCall : name;
    for (const auto& [function, call] : kCallTemplates)
        if (name == function) return call;
    return name;
}

const Kit& KitAt(int kit) { return kKits[kit]; }

const Kit* KitTitled(const std::string& title) {
    for (const Kit& kit : kKits)
        if (title == kit.title) return &kit;
    return nullptr;
}

}  // namespace palette
