// The usage templates of the built-in functions, as one ordered table that
// one matcher walks. A group is entered only when the examined code holds
// its key (the two top groups split the value functions, whose code holds
// "ottieni", from the statements); inside, the first row whose phrase the
// code holds gives the template, and a group that gives none lets the walk
// go on after it. Templates are the texts the hint bar shows, byte for byte;
// each writes the labels its command reads, every one closed.
// The older search of the arrow reads the same table without the rows that
// came after it.
#include "app/editor/hint_table.h"

#include <iterator>

#include "app/interpreter/command_rows.h"

namespace {

struct HintEntry {
    // A Command entry is the row of a command written as a language row
    // (command_rows.h), named by its words: its phrase and template are the
    // row's.
    enum Kind { Group, GroupWithout, Row, Command };
    int depth;
    Kind kind;
    const char* phrase;     // a row's phrase, a group's key
    const char* usage;      // a row's template
    const char* unless;     // a row that does not match while the code holds this
    bool newer;             // not in the older table: a row, or a group with all its rows
};

constexpr HintEntry kHints[] = {
    {0, HintEntry::Group, "ottieni", nullptr, nullptr, false},
    {1, HintEntry::Group, "testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni stile testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il simbolo di un testo a una determinata posizione", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo con parola sostituita solo la prima volta", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo con parola sostituita", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo minuscolo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo maiuscolo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni numero da testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il numero di parole specificate in un testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni lunghezza testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo con inserito altro testo a una determinata posizione", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni un pezzo di questo testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo cifrato", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo decifrato", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo da questo file", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni una riga di testo da questo file", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato espressione da testo", nullptr, nullptr, false},
    {1, HintEntry::Group, "esemplar", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni nome dell'esemplare più vicino a", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni nome dell'esemplare più lontano da", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se esistono esemplari di", nullptr, nullptr, false},
    {1, HintEntry::Group, "element", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se elemento è stato cliccato", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se elemento è cliccato", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se elemento ha toccato il bordo della finestra", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se ci sono elementi in questo punto", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni distanza tra due elementi", nullptr, nullptr, false},
    {1, HintEntry::Command, "ottieni ultimo esemplare cliccato", nullptr, nullptr, false},
    {1, HintEntry::Group, "suon", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni suono", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se sta suonando", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se questo suono è in pausa", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni posizione attuale traccia del suono", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni lunghezza traccia del suono", nullptr, nullptr, false},
    {1, HintEntry::Group, "color", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni colore rgb", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni colore hsv", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni miscela colori da", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni differenza colori", nullptr, nullptr, true},
    {1, HintEntry::Command, "ottieni immagine", nullptr, nullptr, false},
    {1, HintEntry::Command, "ottieni posizione parola", nullptr, nullptr, false},
    {1, HintEntry::Group, "dat", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni una data", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se la data è oggi", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni elemento da questa data", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato confronto date", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni differenza tra due date", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni dato da tabella", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni la componente x del vettore dato angolo e lunghezza", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni la componente y del vettore dato angolo e lunghezza", nullptr, nullptr, false},
    {1, HintEntry::Group, " di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni l'arrotondamento per difetto di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il valore intero di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il valore decimale di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il valore assoluto di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il segno di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il logaritmo naturale di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il logaritmo in base 2 di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il logaritmo in base 10 di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il logaritmo in base n di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni la radice quadrata di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il seno di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il coseno di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni la tangente di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni uno a caso di questi valori", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni valore intonazione di", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni potenza modulare di", nullptr, nullptr, false},
    {1, HintEntry::Group, " tra", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il massimo tra", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni la media tra", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni l'interpolazione lineare tra", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il valore limitato della variabile tra", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni distanza tra due punti", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni direzione tra due punti", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni un valore compreso tra questi", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni un valore intero compreso tra questi", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il resto della divisione tra", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni il quoziente della divisione tra", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo collisione tra", nullptr, nullptr, false},
    {1, HintEntry::Group, "attuale", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni data attuale come testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni data attuale", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni giorno attuale", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni nome del giorno attuale", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni mese attuale", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni nome del mese attuale", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni anno attuale", nullptr, nullptr, false},
    {1, HintEntry::Group, "Arduino", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni connessione con Arduino", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo da Arduino", nullptr, nullptr, false},
    {1, HintEntry::Group, "appunt", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni testo dagli appunti", nullptr, nullptr, false},
    {2, HintEntry::Command, "ottieni risultato controllo se c'è testo negli appunti", nullptr, nullptr, false},
    {1, HintEntry::Command, "ottieni volume microfono", nullptr, nullptr, false},
    {1, HintEntry::Command, "ottieni un percorso", nullptr, nullptr, false},
    {1, HintEntry::Command, "ottieni velocità percorrenza percorso", nullptr, nullptr, false},
    {1, HintEntry::Command, "ottieni generatore di particelle", nullptr, nullptr, false},
    {1, HintEntry::Command, "ottieni particella", nullptr, nullptr, false},
    {0, HintEntry::GroupWithout, "ottieni", nullptr, nullptr, false},
    {1, HintEntry::Group, "disegna", nullptr, nullptr, false},
    {2, HintEntry::Group, "mult", nullptr, nullptr, true},
    {3, HintEntry::Command, "disegna testo multicolore", nullptr, nullptr, true},
    {3, HintEntry::Command, "disegna cerchio multicolore", nullptr, nullptr, true},
    {3, HintEntry::Command, "disegna rettangolo multicolore", nullptr, nullptr, true},
    {3, HintEntry::Command, "disegna ellisse multicolore", nullptr, nullptr, true},
    {3, HintEntry::Command, "disegna poligono regolare multicolore", nullptr, nullptr, true},
    {3, HintEntry::Command, "disegna linea multicolore", nullptr, nullptr, true},
    {3, HintEntry::Command, "disegna triangolo multicolore", nullptr, nullptr, true},
    {3, HintEntry::Command, "disegna settore circolare multicolore", nullptr, nullptr, true},
    {2, HintEntry::Command, "disegna testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna cerchio", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna rettangolo", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna ellisse", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna punto", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna poligono regolare", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna linea", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna triangolo", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna immagine", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna fotogramma", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna tabella", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna pixel art", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna righelli", nullptr, nullptr, true},
    {2, HintEntry::Command, "disegna goniometro", nullptr, nullptr, true},
    {2, HintEntry::Command, "disegna settore circolare", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna arco", nullptr, nullptr, true},
    {2, HintEntry::Group, "eff", nullptr, nullptr, false},
    {3, HintEntry::Command, "disegna effetto speciale animato predefinito", nullptr, nullptr, false},
    {3, HintEntry::Command, "disegna effetto speciale su un elemento quando viene creato", nullptr, nullptr, false},
    {3, HintEntry::Command, "disegna effetto speciale su un elemento quando viene distrutto", nullptr, nullptr, false},
    {3, HintEntry::Command, "disegna effetto speciale su un elemento", nullptr, nullptr, false},
    {1, HintEntry::Group, "suon", nullptr, nullptr, false},
    {2, HintEntry::Command, "suona melodia", nullptr, nullptr, false},
    {2, HintEntry::Command, "riprendi a suonare questo suono", nullptr, nullptr, false},
    {2, HintEntry::Command, "suona", nullptr, "audio dinamico", false},
    {2, HintEntry::Command, "ferma questo suono", nullptr, nullptr, false},
    {2, HintEntry::Command, "interrompi suono", nullptr, nullptr, false},
    {2, HintEntry::Command, "suona audio dinamico", nullptr, nullptr, false},
    {2, HintEntry::Command, "metti in pausa questo suono", nullptr, nullptr, false},
    {1, HintEntry::Group, "element", nullptr, nullptr, false},
    {2, HintEntry::Group, "distruggi", nullptr, nullptr, false},
    {3, HintEntry::Command, "distruggi elemento quando questa sua variabile locale equivale a", nullptr, nullptr, false},
    {3, HintEntry::Command, "distruggi elemento quando collide con", nullptr, nullptr, false},
    {3, HintEntry::Command, "distruggi elementi che si trovano in quest'area rettangolare", nullptr, nullptr, false},
    {3, HintEntry::Command, "distruggi elementi che si trovano in quest'area circolare", nullptr, nullptr, false},
    {3, HintEntry::Command, "distruggi elemento quando esce dalla finestra", nullptr, nullptr, false},
    {2, HintEntry::Command, "modifica un elemento", nullptr, nullptr, false},
    {2, HintEntry::Command, "muovi un elemento verso un punto", nullptr, nullptr, false},
    {2, HintEntry::Command, "assegna un percorso da seguire a un elemento", nullptr, nullptr, false},
    {2, HintEntry::Command, "ferma movimento di un elemento", nullptr, nullptr, false},
    {2, HintEntry::Command, "trasporta elemento al lato opposto quando esce dalla finestra", nullptr, nullptr, false},
    {2, HintEntry::Command, "distruggi questi elementi quando collidono tra loro", nullptr, nullptr, false},
    {2, HintEntry::Command, "timbra con questo elemento", nullptr, nullptr, false},
    {2, HintEntry::Command, "fai parlare un elemento", nullptr, nullptr, false},
    {2, HintEntry::Command, "fai pensare un elemento", nullptr, nullptr, false},
    {2, HintEntry::Command, "imposta elemento trascinabile", nullptr, nullptr, true},
    {1, HintEntry::Command, "imposta velocità percorrenza percorso", nullptr, nullptr, false},
    {1, HintEntry::Group, "esemplar", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea un esemplare", nullptr, nullptr, false},
    {2, HintEntry::Command, "distruggi un esemplare", nullptr, nullptr, false},
    {2, HintEntry::Command, "distruggi tutti gli esemplari di", nullptr, nullptr, false},
    {1, HintEntry::Group, "crea", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea gif animata", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea classe di tasti", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea tabella", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea tasto virtuale", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea interruttore", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea casella di spunta", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea barra di controllo orizzontale", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea barra di controllo verticale", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea gruppo di opzioni", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea casella di testo multilinea", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea casella di testo", nullptr, nullptr, false},
    {2, HintEntry::Command, "crea un oggetto", nullptr, nullptr, false},
    {1, HintEntry::Command, "elimina immagine", nullptr, nullptr, false},
    {1, HintEntry::Command, "modifica audio dinamico", nullptr, nullptr, false},
    {1, HintEntry::Command, "modifica posizione ascoltatore", nullptr, nullptr, false},
    {1, HintEntry::Command, "invia testo ad Arduino", nullptr, nullptr, false},
    {1, HintEntry::Command, "imposta pausa", nullptr, nullptr, true},
    {1, HintEntry::Group, "tabel", nullptr, nullptr, false},
    {2, HintEntry::Command, "modifica tabella", nullptr, nullptr, false},
    {2, HintEntry::Command, "riempi tabella", nullptr, nullptr, false},
    {2, HintEntry::Command, "distruggi tabella", nullptr, nullptr, false},
    {2, HintEntry::Command, "esporta tabella", nullptr, nullptr, false},
    {2, HintEntry::Command, "importa tabella", nullptr, nullptr, false},
    {1, HintEntry::Group, "file", nullptr, nullptr, false},
    {2, HintEntry::Command, "sovrascrivi su questo file", nullptr, nullptr, false},
    {2, HintEntry::Command, "scrivi su questo file", nullptr, nullptr, false},
    {2, HintEntry::Command, "scrivi una nuova linea su questo file", nullptr, nullptr, false},
    {1, HintEntry::Group, "pa", nullptr, nullptr, false},
    {2, HintEntry::Command, "disegna direttamente delle particelle", nullptr, nullptr, false},
    {2, HintEntry::Command, "attiva generatore di particelle solo per un istante", nullptr, nullptr, false},
    {2, HintEntry::Command, "attiva generatore di particelle", nullptr, nullptr, false},
    {1, HintEntry::Command, "copia negli appunti", nullptr, nullptr, false},
    {1, HintEntry::Command, "imposta griglia", nullptr, nullptr, false},
    {1, HintEntry::Command, "imposta schermo intero", nullptr, nullptr, false},
    {1, HintEntry::Command, "imposta testo in una casella di testo", nullptr, nullptr, false},
    {1, HintEntry::Command, "distruggi interfaccia", nullptr, nullptr, false},
    {1, HintEntry::Command, "cancella timbri", nullptr, nullptr, false},
};

// The table with every command entry made a row from its command's row.
const std::vector<HintEntry>& Hints() {
    static const std::vector<HintEntry> kResolved = [] {
        std::vector<HintEntry> entries(std::begin(kHints), std::end(kHints));
        for (HintEntry& e : entries) {
            if (e.kind != HintEntry::Command) continue;
            const CommandRow& row = Command_Named(e.phrase);
            e.kind = HintEntry::Row;
            e.phrase = row.hintKey ? row.hintKey : row.words;
            e.usage = row.hint;
        }
        return entries;
    }();
    return kResolved;
}

bool Holds(std::string_view text, const char* phrase) { return text.find(phrase) != std::string_view::npos; }

}  // namespace

std::vector<HintRow> Hint_Rows() {
    std::vector<HintRow> rows;
    for (const HintEntry& e : Hints())
        if (e.kind == HintEntry::Row) rows.push_back({e.phrase, e.usage});
    return rows;
}

const char* Hint_Template(std::string_view text, HintTable table) {
    const bool older = table == HintTable::Older;
    const std::vector<HintEntry>& hints = Hints();
    const size_t count = hints.size();
    for (size_t i = 0; i < count;) {
        const HintEntry& e = hints[i++];
        if (e.kind == HintEntry::Row) {
            if (older && e.newer) continue;
            // The older table's "suona" row takes every "suona".
            if (Holds(text, e.phrase) && !(!older && e.unless && Holds(text, e.unless))) return e.usage;
            continue;
        }
        const bool enter = !(older && e.newer) && Holds(text, e.phrase) != (e.kind == HintEntry::GroupWithout);
        if (!enter)
            while (i < count && hints[i].depth > e.depth) ++i;
    }
    return nullptr;
}
