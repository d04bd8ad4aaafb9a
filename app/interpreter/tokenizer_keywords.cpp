// Word comparisons, click states and the keyword table: the table lists
// every argument label and every multi-word command, value command and named
// value of the language; applying it makes each of them one word. Its order
// is part of it: a phrase stands before the shorter entries it contains.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "app/interpreter/command_rows.h"
#include "app/interpreter/tokenizer.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr TokRule kWordComparisons[] = {
    // Argument punctuation.
    {" :", ":"},
    {":", ": "},
    {")", " )"},
    {"=", " = "},
    {"-->", " --> "},
    // Angle brackets.
    {">", " > "},
    {"<", " < "},
    // Comparison operators, cut apart above, joined and spaced again.
    {">  =", ">="},
    {"<  =", "<="},
    {"!  = ", "!="},
    {">=", " >= "},
    {"<=", " <= "},
    {"!=", " != "},
    // Click states.
    {"è stato cliccato", "2"},
    {"è cliccato", "1"},
    // Positions.
    {"al centro", "al_centro"},
    {"a destra", "a_destra"},
    {"a sinistra", "a_sinistra"},
    {"in alto", "in_alto"},
    {"in basso", "in_basso"},
    // The click tests, which the click states above have cut.
    {"ottieni risultato controllo se elemento 1", "ottieni_risultato_controllo_se_elemento_è_cliccato"},
    {"ottieni risultato controllo se elemento 2", "ottieni_risultato_controllo_se_elemento_è_stato_cliccato"},
    // Comparison words.
    {"è uguale a", " = "},
    {"è maggiore di", " > "},
    {"è minore di", " < "},
    {"è minore o uguale a", "< ="},
    {"è maggiore o uguale a", "> ="},
    {"è diverso da", "! ="},
    // The arrow the angle brackets cut.
    {" -- > ", " --> "},
};

// Entries 0 to 190 are argument labels (kTokFirstPhrase), the rest command phrases and named
// values. Five texts stand twice; both copies count. A null entry is the
// place of a command written as a language row (command_rows.h): its words
// are taken from the row that names this index.
constexpr const char* kKeywords[] = {
    "X",
    "Y",
    "X 1",
    "Y 1",
    "X 2",
    "Y 2",
    "X 3",
    "Y 3",
    "X 4",
    "Y 4",
    "X 5",
    "Y 5",
    "X 6",
    "Y 6",
    "X 7",
    "Y 7",
    "X 8",
    "Y 8",
    "RAGGIO",
    "ALTEZZA",
    "LARGHEZZA",
    "LARGHEZZA CASELLA",
    "NUMERO LATI",
    "COLORE",
    "COLORE 1",
    "COLORE 2",
    "COLORE 3",
    "COLORE 4",
    "COLORE A",
    "COLORE B",
    "COLORE C",
    "COLORE D",
    "COLORE E",
    "COLORE F",
    "COLORE G",
    "COLORE H",
    "COLORE I",
    "COLORE J",
    "COLORE K",
    "COLORE L",
    "COLORE M",
    "COLORE N",
    "COLORE O",
    "COLORE P",
    "COLORE SFONDO",
    "COLORE TESTO",
    "COLORE LINEE",
    "TRASPARENZA",
    "LIMITE 1",
    "LIMITE 2",
    "STATO 1",
    "STATO 2",
    "VARIABILE CHE CONTROLLA",
    "SOLO CONTORNO",
    "VALORE 1",
    "VALORE 2",
    "VALORE 3",
    "VALORE 4",
    "VALORE 5",
    "VALORE 6",
    "VALORE 7",
    "VALORE 8",
    "TESTO",
    "TESTO 1",
    "TESTO 2",
    "TESTO 3",
    "TESTO 4",
    "TESTO 5",
    "TESTO 6",
    "TESTO 7",
    "TESTO 8",
    "NUOVO VALORE",
    "VALORI",
    "SUONO",
    "RIPETI SUONO",
    "INTONAZIONE",
    "NOME",
    "RIGHE",
    "COLONNE",
    "RIGA",
    "COLONNA",
    "COLONNA 1",
    "COLONNA 2",
    "COLONNA 3",
    "COLONNA 4",
    "COLONNA 5",
    "COLONNA 6",
    "COLONNA 7",
    "COLONNA 8",
    "COLONNA 9",
    "COLONNA 10",
    "COLONNA 11",
    "COLONNA 12",
    "COLONNA 13",
    "COLONNA 14",
    "COLONNA 15",
    "COLONNA 16",
    "ALLINEAMENTO ORIZZONTALE",
    "ALLINEAMENTO VERTICALE",
    "ORIGINE X",
    "ORIGINE Y",
    "STILE",
    "PAROLA",
    "NUOVA PAROLA",
    "SCALA ASSE X",
    "SCALA ASSE Y",
    "SCALA",
    "VELOCITA ANIMAZIONE",
    "FOTOGRAMMI",
    "NOTE",
    "RIPETI MELODIA",
    "BPM",
    "DATA",
    "DATA 1",
    "DATA 2",
    "ELEMENTO",
    "GIORNO",
    "MESE",
    "ANNO",
    "ORA",
    "MINUTO",
    "SECONDO",
    "OGGETTO",
    "ESEMPLARE",
    "ELEMENTO",
    "VELOCITA",
    "DIREZIONE",
    "ROTAZIONE",
    "Z",
    "ELEMENTO 1",
    "ELEMENTO 2",
    "PERCORSO",
    "TIPO",
    "CHIUSO",
    "COORDINATE",
    "RELATIVO",
    "QUANDO FINISCE",
    "DISEGNA PERCORSO",
    "VALORE",
    "VALORE PREDEFINITO",
    "VALORE MINIMO",
    "VALORE MASSIMO",
    "CIFRARIO",
    "CHIAVE",
    "PORTA",
    "BAUD",
    "CONNESSIONE",
    "TESTO INSERITO",
    "EFFETTO",
    "TASTO",
    "DIMENSIONE MINIMA",
    "DIMENSIONE MASSIMA",
    "COLORE INIZiale",
    "COLORE MEDIANO",
    "COLORE FINALE",
    "TRASPARENZA INIZiale",
    "TRASPARENZA FINALE",
    "TRASPARENZA MEDIANA",
    "VELOCITA MINIMA",
    "INCREMENTO DIREZIONE",
    "VELOCITA MASSIMA",
    "ROTAZIONE MINIMA",
    "ROTAZIONE MASSIMA",
    "DIREZIONE MINIMA",
    "DIREZIONE MASSIMA",
    "COLORE ADDITIVO",
    "DURATA MINIMA",
    "DURATA MASSIMA",
    "CRESCITA",
    "VARIAZIONE CRESCITA",
    "VARIAZIONE VELOCITA",
    "VARIAZIONE DIREZIONE",
    "VARIAZIONE ROTAZIONE",
    "ACCELERAZIONE",
    "INCREMENTO ROTAZIONE",
    "FORMA",
    "PARTICELLA",
    "DISTRIBUZIONE",
    "DIVIDENDO",
    "DIVISORE",
    "FOTOGRAMMA",
    "POSIZIONE TRACCIA",
    "TIMER 1",
    "TIMER 2",
    "TIMER 3",
    "TIMER 4",
    "DICE",
    "PENSA",
    "ELEMENTO COINVOLTO",
    "DISEGNO",
    "RIPRENDI SE",
    // 191-200, drawing in several colours, sectors and arcs.
    nullptr,  // cerchio, multicolour
    nullptr,  // ellisse, multicolour
    nullptr,  // rettangolo, multicolour
    nullptr,  // triangolo, multicolour
    nullptr,  // linea, multicolour
    nullptr,  // poligono regolare, multicolour
    nullptr,  // testo, multicolour
    nullptr,  // settore circolare, multicolour
    nullptr,  // settore circolare
    nullptr,  // arco
    // 201-207, drawing of shapes.
    nullptr,  // cerchio
    nullptr,  // ellisse
    nullptr,  // rettangolo
    nullptr,  // triangolo
    nullptr,  // linea
    nullptr,  // punto
    nullptr,  // poligono regolare
    // 208-217, drawing of text, images, pixel art and measuring aids.
    nullptr,  // testo
    nullptr,  // immagine
    nullptr,  // fotogramma
    nullptr,  // disegna tabella
    nullptr,  // ottieni immagine
    nullptr,  // elimina immagine
    nullptr,  // stile testo
    nullptr,  // pixel art
    nullptr,  // righelli
    nullptr,  // goniometro
    // 218-229, text.
    nullptr,  // numero da testo
    "ottieni testo combinato",
    nullptr,  // il simbolo di un testo a una determinata posizione
    nullptr,  // il numero di parole specificate in un testo
    nullptr,  // lunghezza testo
    nullptr,  // testo con parola sostituita solo la prima volta
    nullptr,  // testo con parola sostituita
    nullptr,  // testo maiuscolo
    nullptr,  // testo minuscolo
    nullptr,  // un pezzo di questo testo
    nullptr,  // testo con inserito altro testo a una determinata posizione
    nullptr,  // posizione parola
    // 230-233, randomness.
    nullptr,  // uno a caso di questi valori
    nullptr,  // un valore compreso tra questi
    nullptr,  // un valore intero compreso tra questi
    nullptr,  // attiva casualità diversa per ogni avvio
    // 234-234, logic.
    nullptr,  // la negazione di
    // 235-258, mathematics.
    nullptr,  // l'arrotondamento per difetto di
    nullptr,  // l'arrotondamento per eccesso di
    nullptr,  // il valore intero di
    nullptr,  // il valore decimale di
    nullptr,  // il valore assoluto di
    nullptr,  // il segno di
    nullptr,  // il massimo tra
    nullptr,  // il minimo tra
    nullptr,  // la media tra
    nullptr,  // il valore più vicino alla media tra
    nullptr,  // l'interpolazione lineare tra
    nullptr,  // il valore limitato della variabile tra
    nullptr,  // la funzione esponenziale di
    nullptr,  // il logaritmo naturale di
    nullptr,  // il logaritmo in base 2 di
    nullptr,  // il logaritmo in base 10 di
    nullptr,  // il logaritmo in base n di
    nullptr,  // la potenza di
    nullptr,  // il quadratro di
    nullptr,  // la radice quadrata di
    nullptr,  // il quoziente della divisione tra
    nullptr,  // il resto della divisione tra
    nullptr,  // potenza modulare di
    nullptr,  // risultato espressione da testo
    // 259-269, trigonometry.
    nullptr,  // il seno di
    nullptr,  // il coseno di
    nullptr,  // la tangente di
    nullptr,  // l'arcoseno di
    nullptr,  // l'arcocoseno di
    nullptr,  // l'arcotangente di
    nullptr,  // l'arcotangente 2 di
    nullptr,  // il valore convertito da radianti a gradi di
    nullptr,  // il valore convertito da gradi a radianti di
    nullptr,  // la componente x del vettore dato angolo e lunghezza
    nullptr,  // la componente y del vettore dato angolo e lunghezza
    // 270-276, vectors.
    "ottieni normalizzazione componente x del vettore",
    "ottieni nomralizzazione componente y del vettore",
    nullptr,  // distanza tra due punti
    nullptr,  // direzione tra due punti
    "ottieni prodotto scalare di",
    "ottieni prodotto scalare normalizzato di",
    nullptr,  // differenza angolare tra
    // 277-287, colours.
    nullptr,  // colore rgb
    nullptr,  // colore hsv
    nullptr,  // miscela colori da
    "ottieni valore rosso da",
    "ottieni valore verde da",
    "ottieni valore blu da",
    "ottieni tinta da",
    "ottieni saturazione da",
    "ottieni luminosità da",
    nullptr,  // colore di questo pixel
    nullptr,  // differenza colori
    // 288-303, sound.
    nullptr,  // suona
    nullptr,  // suona melodia
    nullptr,  // imposta volume principale
    nullptr,  // ottieni volume principale
    nullptr,  // ottieni suono
    nullptr,  // suona audio dinamico
    nullptr,  // modifica audio dinamico
    nullptr,  // se sta suonando
    nullptr,  // metti in pausa questo suono
    nullptr,  // riprendi a suonare questo suono
    nullptr,  // se questo suono è in pausa
    nullptr,  // ferma questo suono
    nullptr,  // posizione attuale traccia del suono
    nullptr,  // lunghezza traccia del suono
    nullptr,  // modifica posizione ascoltatore
    nullptr,  // ottieni volume microfono
    // 304-312, grid, conversions, screenshots and program control.
    nullptr,  // imposta griglia
    "ottieni stringa da numero",
    "ottieni numero da stringa",
    nullptr,  // salva schermata
    nullptr,  // esci dal programma
    nullptr,  // riavvia il programma
    nullptr,  // imposta schermo intero
    nullptr,  // crea gif animata
    nullptr,  // imposta pausa
    // 313-316, questions to the user. No family asks for a menu's choice or
    // a number: those two are joined, and run by nothing, as the table's own.
    nullptr,  // ottieni risposta da domanda
    "ottieni opzione scelta da menu",
    "ottieni numero da utente",
    nullptr,  // ottieni testo da utente
    // 317-320, virtual keys.
    nullptr,  // crea tasto virtuale
    nullptr,  // distruggi tasto virtuale
    nullptr,  // ottieni stato tasto virtuale
    nullptr,  // crea classe di tasti
    // 321-327, tables.
    nullptr,  // crea tabella
    nullptr,  // modifica tabella
    nullptr,  // dato da tabella
    nullptr,  // riempi tabella
    nullptr,  // distruggi tabella
    nullptr,  // esporta tabella
    nullptr,  // importa tabella
    // 328-343, built-in sound names.
    "suono beep1",
    "suono beep2",
    "suono beep3",
    "suono miao",
    "suono bau",
    "suono quack",
    "suono beee",
    "suono squit",
    "suono muu",
    "suono huahah",
    "suono hiii",
    "suono hiho",
    "suono driiin",
    "suono errore",
    "suono ok",
    "suono nota piano",
    // 344-353, colour names.
    "verde scuro",
    "grigio chiaro",
    "grigio scuro",
    "verde oliva",
    "verde acqua",
    "grigio scuro",
    "rosso vermiglione",
    "castagno scuro",
    "blu ardesia",
    "rosa vivo",
    // 354-368, mathematical constants and fractions.
    "Pi greco",
    "numero di Nepero",
    "sezione aurea",
    "un mezzo",
    "un terzo",
    "un quarto",
    "un quinto",
    "un sesto",
    "un settimo",
    "un quarto",
    "un ottavo",
    "un nono",
    "un decimo",
    "tre quarti",
    "due terzi",
    // 369-384, dates.
    nullptr,  // data attuale come testo
    nullptr,  // data attuale
    nullptr,  // secondo attuale
    nullptr,  // minuto attuale
    nullptr,  // ora attuale
    nullptr,  // giorno attuale
    nullptr,  // nome del giorno attuale
    nullptr,  // mese attuale
    nullptr,  // nome del mese attuale
    nullptr,  // anno attuale
    nullptr,  // una data
    nullptr,  // risultato controllo se la data è oggi
    nullptr,  // elemento da questa data
    nullptr,  // risultato confronto date
    nullptr,  // differenza tra due date
    nullptr,  // elemento da questa data, again
    // 385-391, direction game.
    nullptr,  // usa gioco delle direzioni
    nullptr,  // muovi in_alto
    nullptr,  // muovi in_basso
    nullptr,  // muovi a_destra
    nullptr,  // muovi a_sinistra
    nullptr,  // cambia colore_del_corpo_del_personaggio
    nullptr,  // cambia colore degli occhi_del_personaggio
    // 392-426, objects, instances and elements.
    nullptr,  // crea un oggetto
    nullptr,  // crea un esemplare
    nullptr,  // modifica un elemento
    nullptr,  // collisione tra
    nullptr,  // se esistono esemplari di
    nullptr,  // distruggi un esemplare
    nullptr,  // distruggi tutti gli esemplari di
    nullptr,  // nome dell'esemplare più vicino a
    nullptr,  // nome dell'esemplare più lontano da
    nullptr,  // numero esemplari esistenti di
    nullptr,  // numero totale di esemplari esistenti
    nullptr,  // se elemento è stato cliccato
    nullptr,  // se elemento è cliccato
    nullptr,  // se il mouse è entrato in questo elemento
    nullptr,  // se il mouse è uscito da questo elemento
    nullptr,  // se elemento ha toccato il bordo_del_finestra
    nullptr,  // se elemento è uscito dalla finestra
    nullptr,  // trasporta elemento al lato opposto quando esce dalla finestra
    nullptr,  // muovi un elemento verso un punto
    nullptr,  // distruggi elementi che si trovano in questo punto
    nullptr,  // se ci sono elementi in questo punto
    nullptr,  // distanza tra due elementi
    nullptr,  // distruggi questi elementi quando collidono tra loro
    nullptr,  // fai parlare un elemento
    nullptr,  // fai pensare un elemento
    nullptr,  // timbra con questo elemento
    nullptr,  // cancella timbri
    nullptr,  // distruggi elemento quando collide con
    nullptr,  // distruggi elemento quando questa sua variabile locale equivale a
    nullptr,  // distruggi elemento quando esce dalla finestra
    nullptr,  // distruggi elementi che si trovano in quest’area rettangolare
    nullptr,  // distruggi elementi che si trovano in quest’area circolare
    nullptr,  // modifica elemento quando collide con
    nullptr,  // ultimo esemplare cliccato
    nullptr,  // imposta elemento trascinabile
    // 427-432, paths.
    nullptr,  // ottieni un percorso
    nullptr,  // assegna un percorso da seguire a un elemento
    nullptr,  // ferma movimento di un elemento
    nullptr,  // risultato controllo se questo elemento è arrivato alla fine del percorso assegnato
    nullptr,  // ottieni velocità percorrenza percorso
    nullptr,  // imposta velocità percorrenza percorso
    // 433-440, timers.
    "timer 1",
    "timer 2",
    "timer 3",
    "timer 4",
    "timer 5",
    "timer 6",
    "timer 7",
    "timer 8",
    // 441-446, text files.
    nullptr,  // scrivi su questo file
    nullptr,  // sovrascrivi su questo file
    nullptr,  // scrivi su questo file, again
    nullptr,  // scrivi una nuova linea su questo file
    nullptr,  // testo da questo file
    nullptr,  // una riga di testo da questo file
    // 447-455, interface widgets.
    nullptr,  // crea casella di spunta
    nullptr,  // crea interruttore
    nullptr,  // crea gruppo di opzioni
    nullptr,  // crea casella di testo multilinea
    nullptr,  // crea casella di testo
    nullptr,  // imposta testo in una casella di testo
    nullptr,  // crea barra di controllo verticale
    nullptr,  // crea barra di controllo orizzontale
    nullptr,  // distruggi interfaccia
    // 456-457, ciphers.
    nullptr,  // testo cifrato
    nullptr,  // testo decifrato
    // 458-463, Arduino. The family runs none of the three phrases in
    // between: they are words the table joins, and no command.
    nullptr,  // invia testo ad Arduino
    "elimina connessione con Arduino",
    "elimina tutte le connessioni con Arduino",
    "ottieni risultato controllo se Arduino è connesso",
    nullptr,  // ottieni testo da Arduino
    nullptr,  // ottieni connessione con Arduino
    // 464-472, particles and special effects.
    nullptr,  // effetto speciale animato predefinito
    nullptr,  // generatore di particelle solo per un istante
    nullptr,  // attiva generatore di particelle
    nullptr,  // direttamente delle particelle
    nullptr,  // ottieni generatore di particelle
    nullptr,  // ottieni particella
    nullptr,  // effetto speciale su un elemento quando viene creato
    nullptr,  // effetto speciale su un elemento quando viene distrutto
    nullptr,  // effetto speciale su un elemento
    // 473-475, clipboard.
    nullptr,  // ottieni risultato controllo se c'è testo negli appunti
    nullptr,  // ottieni testo dagli appunti
    nullptr,  // copia negli appunti
    // 476-476, external functions.
    nullptr,  // importa funzione esterna
    // 477, the message dialog: no entry before it joins the phrase.
    nullptr,  // mostra messaggio
    // 478-479, the sound commands that stop voices.
    nullptr,  // interrompi suono
    nullptr,  // interrompi tutti i suoni
};
static_assert(std::size(kKeywords) == 480);
// The labels end where the first phrase, a row's place, begins.
static_assert(kKeywords[kTokFirstPhrase - 1] != nullptr && kKeywords[kTokFirstPhrase] == nullptr);

using KeywordTable = std::array<const char*, std::size(kKeywords)>;

// The table with every row's words in its place. A place no row fills, or a
// row that names a place already written, is a fault of the tables: the
// program stops at its first tokenization rather than join the wrong words.
const KeywordTable& Keywords() {
    static const KeywordTable kTable = [] {
        KeywordTable table;
        std::copy(std::begin(kKeywords), std::end(kKeywords), table.begin());
        static std::deque<std::string> entries;  // a deque keeps every entry where it was made
        for (const CommandRow* row : Command_Rows())
            for (int place : {row->keyword, row->keywordAgain}) {
                if (place < 0) continue;
                if (size_t(place) >= table.size() || table[size_t(place)]) {
                    std::fprintf(stderr, "keyword %d of \"%s\" is not a free place\n", place, row->words);
                    std::abort();
                }
                table[size_t(place)] = entries.emplace_back(Command_Entry(*row)).c_str();
            }
        for (size_t k = 0; k < table.size(); ++k)
            if (!table[k]) {
                std::fprintf(stderr, "keyword %zu has no row\n", k);
                std::abort();
            }
        return table;
    }();
    return kTable;
}

constexpr TokRule kScaleLabels[] = {
    {"( SCALA", "(SCALA"},
    {"(  SCALA", "(SCALA"},
    {"(   SCALA", "(SCALA"},
};

}  // namespace

void Tokenizer_WordComparisons(std::string& message) { Tok_ApplyRules(message, kWordComparisons); }

std::span<const char* const> Tokenizer_Keywords() { return Keywords(); }

bool Tokenizer_UsesParticles(const std::string& message) {
    return Tok_Count(Command_Named("ottieni particella").words, message) >= 1 ||
           Tok_Count(Command_Named("ottieni generatore di particelle").words, message) >= 1;
}

std::vector<std::string> Tokenizer_ApplyKeywords(std::string& message) {
    // The words a student types of a command whose entry the table spells
    // otherwise, and its other spellings, become the entry and the words.
    for (const CommandRow* row : Command_Rows()) {
        if (row->keywordEntry) Tok_ReplaceAll(message, row->words, row->keywordEntry);
        if (row->otherSpelling) Tok_ReplaceAll(message, row->otherSpelling, row->words);
    }
    // The two sound readings have no place in the table: their words are
    // joined into their rows' tokens on their own.
    for (const char* reading : {"ottieni valore volume di", "ottieni valore intonazione di"}) {
        const CommandRow& row = Command_Named(reading);
        Tok_ReplaceAll(message, row.words, Command_Token(row));
    }
    std::vector<std::string> table(Keywords().begin(), Keywords().end());
    for (std::string& entry : table) {
        if (entry.find(' ') == std::string::npos) continue;  // nothing to join
        std::string joined = entry;
        Tok_ReplaceAll(joined, " ", "_");
        Tok_ReplaceAll(message, entry, joined);
        // The table keeps only its first space joined. A literal that
        // spells an entry is sealed, and keeps its spelling.
        Tok_ReplaceFirst(entry, " ", "_");
    }
    for (const std::string& label : table) {
        const std::string tight = "(" + label + ": ";
        Tok_ReplaceAll(message, "( " + label + ": ", tight);
        Tok_ReplaceAll(message, "( " + label + " :", tight);
        Tok_ReplaceAll(message, "(" + label + " :", tight);
    }
    Tok_ApplyRules(message, kScaleLabels);
    return table;
}

namespace {

// "a" needs the space before "=", every other small letter and every digit
// meets it directly.
struct AssignmentSpacing {
    std::vector<std::string> texts;
    std::vector<TokRule> rules;
    AssignmentSpacing() {
        texts = {"a =", "a  ="};
        for (char c = 'b'; c <= 'z'; ++c) texts.insert(texts.end(), {std::string(1, c) + "=", std::string(1, c) + "  ="});
        for (char d = '0'; d <= '9'; ++d) texts.insert(texts.end(), {std::string(1, d) + "=", std::string(1, d) + "  ="});
        for (size_t k = 0; k < texts.size(); k += 2) rules.push_back({texts[k], texts[k + 1]});
    }
};

// Digits 0 to 8 on each side of a point; 9 is in no rule.
struct NumberDots {
    std::vector<std::string> texts;
    std::vector<TokRule> rules;
    NumberDots() {
        for (char d1 = '0'; d1 <= '8'; ++d1)
            for (char d2 = '0'; d2 <= '8'; ++d2)
                texts.insert(texts.end(), {std::string{d1, '.', d2}, std::string(1, d1) + "/dot_safe/" + d2});
        for (size_t k = 0; k < texts.size(); k += 2) rules.push_back({texts[k], texts[k + 1]});
    }
};

}  // namespace

void Tokenizer_ContinuationLines(std::string& message) {
    while (Tok_Pos("#  ", message) != 0) Tok_ReplaceAll(message, "#  ", "# ");
    Tok_ReplaceAll(message, "# ", " ");
    static const AssignmentSpacing spacing;
    Tok_ApplyRules(message, spacing.rules);
    Tok_ReplaceAll(message, "con questa funzione ottieni", "con_questa_funzione_ottieni");
}

namespace {

// A default written as a text keeps its quotes inside the clause's own two:
// the quotes of each literal between from and end (a quote, its sealed
// content, a quote) are sealed too, so they neither end the clause nor pair
// with a later quote of the program. Answers where end now stands.
size_t SealLiteralQuotes(std::string& message, size_t from, size_t end) {
    const std::string quote = Tok_Sealed("\"");
    for (size_t at = message.find('"', from); at != std::string::npos && at < end;
         at = message.find('"', at + 1)) {
        size_t close = at + 1;
        while (close < end && Tok_HasSealed(std::string_view(message).substr(close, 3))) close += 3;
        if (close >= end || message[close] != '"') continue;
        message.replace(close, 1, quote);
        message.replace(at, 1, quote);
        end += 2 * (quote.size() - 1);
        at = close + 2 * (quote.size() - 1);
    }
    return end;
}

}  // namespace

void Tokenizer_ArgumentClauses(std::string& message) {
    // Each clause is quoted from behind its word to its line's "#" (or in
    // front of the text's last character), then masked so the next search
    // finds the next one.
    const int clauses = Tok_Count("argomenti", message);
    for (int n = 0; n < clauses; ++n) {
        size_t at = message.find("argomenti");
        if (at == std::string::npos) break;
        message.insert(at + 9, " \"");
        size_t hash = message.find('#', at);
        size_t end = hash;
        if (hash == std::string::npos) {
            // The last character's start.
            end = message.size();
            while (end > 0 && ((unsigned char)message[end - 1] & 0xC0) == 0x80) --end;
            if (end > 0) --end;
        }
        end = SealLiteralQuotes(message, at + 9 + 2, end);
        message.insert(end, " \"");
        Tok_ReplaceFirst(message, "argomenti", "§itnemogra§");
    }
    Tok_ReplaceAll(message, "§itnemogra§", "argomenti");
}

void Tokenizer_NumberDots(std::string& message) {
    static const NumberDots dots;
    Tok_ApplyRules(message, dots.rules);
}
