// What each argument label of a usage template means: one ordered table of
// labels and their descriptions, tested in order against the label under the
// pointer. A row matches its label exactly, except the text row, which takes
// any label holding "(TESTO:", and the two size rows, which tell a grid's
// size from a text style's by the hint they stand in.
#include "app/editor/argument_labels.h"

#include <iterator>

namespace {

// How a row is matched. Equals and Contains look at the label alone; the two size kinds ask for
// the exact label and then for opposite things of the hint, which lets one label carry two
// meanings. A further kind needs its own case in Holds, since a value without one ends in false
// there and its row would never describe anything.
enum class LabelTest { Equals, Contains, SizeOfGrid, SizeOfStyle };

// Rows are filled by position, and label and description have the same type: two swapped texts
// would compile and the row would just stop matching. Both members point to string literals that
// last as long as the program, so a row owns nothing and can be copied freely.
struct LabelRow {
    // Comes first in each row and decides whether the hint counts at all for it.
    LabelTest test;
    // Must not be null, because Holds takes it as a string_view, which measures the text up to its
    // closing zero. Write it just as a template shows it, with parentheses, colon and any sample
    // text: "(NOME:)" and "(NOME: "percorso e nome del file")" are two different labels with a row
    // each. For a Contains row it is the fragment to look for, not a whole label.
    const char* label;
    // The Italian text for the user, handed out exactly as it stands. Neither lookup checks it, so
    // a null here would travel straight to the caller.
    const char* description;
};

// Hint_Describe keeps the last row that holds, so order matters only where two rows can hold for
// one label. With the present rows that cannot happen: the exact labels all differ, the two size
// rows exclude each other, and no exact label contains "(TESTO:". In "(COLORE TESTO:)" the
// parenthesis stands before COLORE, and in "(TESTO 1:)" a number comes before the colon. A new
// exact label that does contain the fragment has to stand below the Contains row to win over it.
constexpr LabelRow kLabels[] = {
    {LabelTest::Equals, "(INTERLINEA:)", "La distanza in pixel tra la base di una linea di testo e l'altra"},
    {LabelTest::Equals, "(VOLUME:)", "Il volume (inteso come gain) con cui verrà suonato il suono o la melodia"},
    {LabelTest::Equals, "(IMMAGINE:)", "L'immagine che verrà disegnata. Deve essere una variabile che contiene un'immagine (vedi funzione ottieni immagine)"},
    {LabelTest::Equals, "(VALORE:)", "Il valore utilizzato dalla fuznione"},
    {LabelTest::Equals, "(BLU:)", "La quantità di blu da utilizzare per creare il colore. Deve essere un valore compreso tra 0 e 255"},
    {LabelTest::Equals, "(ROSSO:)", "La quantità di rosso da utilizzare per creare il colore. Deve essere un valore compreso tra 0 e 255"},
    {LabelTest::Equals, "(VERDE:)", "La quantità di verde da utilizzare per creare il colore. Deve essere un valore compreso tra 0 e 255"},
    {LabelTest::Equals, "(TINTA:)", "La tinta (tonalità di colore) da utilizzare per creare il colore. Deve essere un valore compreso tra 0 e 255 (0=rosso, 40=giallo, 80=verde, 160=blu, ... )"},
    {LabelTest::Equals, "(SATURAZIONE:)", "Indica quanto è \"concentrato\" il colore, più la saturazione è bassa e più il colore sarà smorto. Deve essere un valore compreso tra 0 e 255."},
    {LabelTest::Equals, "(LUMINOSITA:)", "Indica quanto è luminoso il colore, più la luminosità è bassa e più il colore sarà scuro (0=nero). Deve essere un valore compreso tra 0 e 255."},
    {LabelTest::Equals, "(CARATTERE:)", "Indica il carattere tipografico utilizzato, deve essere una costante (es. Comic Sans, Verdana, Gigi)"},
    {LabelTest::Equals, "(ETICHETTA: \"\")", "Il testo d'etichetta che verrà disegnato assieme all'interfaccia"},
    {LabelTest::Equals, "(VISIBILE:)", "Imposta se la griglia è visibile (vero o  1) oppure no (falso o 0)"},
    {LabelTest::SizeOfGrid, "(DIMENSIONE:)", "La dimensione in pixel del lato dei quadratini che compongono la griglia"},
    {LabelTest::SizeOfStyle, "(DIMENSIONE:)", "La dimensione in pixel dell'altezza dei caratteri tipografici del testo"},
    {LabelTest::Equals, "(NOME: \"percorso e nome del file\")", "L'percorso e il nome del file. "},
    {LabelTest::Equals, "(X:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale)"},
    {LabelTest::Equals, "(Y:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale)"},
    {LabelTest::Equals, "(X 1:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale) del primo punto"},
    {LabelTest::Equals, "(Y 1:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale) del primo punto"},
    {LabelTest::Equals, "(X 2:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale) del secondo punto"},
    {LabelTest::Equals, "(Y 2:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale) del secondo punto"},
    {LabelTest::Equals, "(X 3:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale) del terzo punto"},
    {LabelTest::Equals, "(Y 3:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale) del terzo punto"},
    {LabelTest::Equals, "(X 4:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale) del quarto punto"},
    {LabelTest::Equals, "(Y 4:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale) del quarto punto"},
    {LabelTest::Equals, "(X 5:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale) del quinto punto"},
    {LabelTest::Equals, "(Y 5:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale) del quinto punto"},
    {LabelTest::Equals, "(X 6:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale) del sesto punto"},
    {LabelTest::Equals, "(Y 6:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale) del sesto punto"},
    {LabelTest::Equals, "(X 7:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale) del settimo punto"},
    {LabelTest::Equals, "(Y 7:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale) del settimo punto"},
    {LabelTest::Equals, "(X 8:)", "La pozizione in pixel sull'asse X del piano (posizione orizzontale) dell'ottavo punto"},
    {LabelTest::Equals, "(Y 8:)", "La pozizione in pixel sull'asse Y del piano (posizione verticale) dell'ottavo punto"},
    {LabelTest::Equals, "(RAGGIO:)", "Il raggio in pixel del cerchio a partire dalle coordinate X,Y specificate"},
    {LabelTest::Equals, "(ALTEZZA:)", "L'altezza in pixel, si sviluppa verso il basso a partire dalla coordinata Y specificata"},
    {LabelTest::Equals, "(LARGHEZZA:)", "La larghezza in pixel, si sviluppa verso destra a partire dalla coordinata X specificata"},
    {LabelTest::Equals, "(LARGHEZZA CASELLA:)", "La larghezza in pixel della casella di testo, si sviluppa verso destra a partire dalla coordinata X specificata"},
    {LabelTest::Equals, "(NUMERO LATI:)", "Il numero di lati del poligono regolare"},
    {LabelTest::Equals, "(COLORE:)", "Il colore da utilizzare. Può essere una costante (come rosso, blu o giallo) o una variabile che contiene un colore (vedi funzioni ottieni colore rgb/hsv)"},
    {LabelTest::Equals, "(COLORE 1:)", "Il primo colore da utilizzare. Può essere una costante (come rosso, blu o giallo) o una variabile che contiene un colore (vedi funzioni ottieni colore rgb/hsv)"},
    {LabelTest::Equals, "(COLORE 2:)", "Il secondo colore da utilizzare. Può essere una costante (come rosso, blu o giallo) o una variabile che contiene un colore (vedi funzioni ottieni colore rgb/hsv)"},
    {LabelTest::Equals, "(COLORE 3:)", "Il terzo colore da utilizzare. Può essere una costante (come rosso, blu o giallo) o una variabile che contiene un colore (vedi funzioni ottieni colore rgb/hsv)"},
    {LabelTest::Equals, "(COLORE 4:)", "Il quarto colore da utilizzare. Può essere una costante (come rosso, blu o giallo) o una variabile che contiene un colore (vedi funzioni ottieni colore rgb/hsv)"},
    {LabelTest::Equals, "(COLORE SFONDO:)", "Il colore da utilizzare per lo sfondo. Può essere una costante (come rosso, blu o giallo) o una variabile che contiene un colore (vedi funzioni ottieni colore rgb/hsv)"},
    {LabelTest::Equals, "(COLORE TESTO:)", "Il colore da utilizzare per il testo. Può essere una costante (come rosso, blu o giallo) o una variabile che contiene un colore (vedi funzioni ottieni colore rgb/hsv)"},
    {LabelTest::Equals, "(COLORE LINEE:)", "Il colore da utilizzare per le linee. Può essere una costante (come rosso, blu o giallo) o una variabile che contiene un colore (vedi funzioni ottieni colore rgb/hsv)"},
    {LabelTest::Equals, "(TRASPARENZA:)", "La trasparenza (opacità) dell'immagine/disegno/testo. Valore compreso tra 1 e 0, 1 = completamente visibile, 0 = completamente trasparente, 0.5 = visibile per metà"},
    {LabelTest::Equals, "(SCALA:)", "La dimensione in scala del testo. 1 = dimensione reale, 2 = dimensione doppia, 3 = dimensione tripla, 0.5 = dimensione dimezzata, ecc.."},
    {LabelTest::Equals, "(SOLO CONTORNO:)", "Definisce se disegnare solo il contorno della forma (vero o 1) oppure no (falso o 0)"},
    {LabelTest::Equals, "(VALORE 1:)", "Il primo valore utilizzato dalla funzione"},
    {LabelTest::Equals, "(VALORE 2:)", "Il secondo valore utilizzato dalla funzione"},
    {LabelTest::Equals, "(VALORE 3:)", "Il terzo valore utilizzato dalla funzione"},
    {LabelTest::Equals, "(VALORE 4:)", "Il quarto valore utilizzato dalla funzione"},
    {LabelTest::Equals, "(VALORE 5:)", "Il quinto valore utilizzato dalla funzione"},
    {LabelTest::Equals, "(VALORE 6:)", "Il sesto valore utilizzato dalla funzione"},
    {LabelTest::Equals, "(VALORE 7:)", "Il settimo valore utilizzato dalla funzione"},
    {LabelTest::Equals, "(VALORE 8:)", "L'ottavo valore utilizzato dalla funzione"},
    {LabelTest::Contains, "(TESTO:", "Il testo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(TESTO 1:)", "Il primo testo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(TESTO 2:)", "Il secondo testo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(TESTO 3:)", "Il terzo testo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(TESTO 4:)", "Il quarto testo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(TESTO 5:)", "Il quinto testo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(TESTO 6:)", "Il sesto testo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(TESTO 7:)", "Il settimo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(TESTO 8:)", "L'ottavo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una variabile che contiene del testo"},
    {LabelTest::Equals, "(NUOVO VALORE:)", "Il valore che deve rimpiazzare quello vecchio"},
    {LabelTest::Equals, "(VALORI:)", "I valori utilizzati dalla fuznione"},
    {LabelTest::Equals, "(SUONO:)", "Il suono da suonare, può essere specificato direttamente l'percorso del file (es. \"suoni/esplosione.ogg\") oppure una variabile che contiene un suono già caricato"},
    {LabelTest::Equals, "(RIPETI SUONO:)", "Specifica se il suono va riprodotto in continuazione (vero o 1) oppure solo una volta (falso o 0)"},
    {LabelTest::Equals, "(INTONAZIONE:)", "Specifica l'intonazione (frequenza) del suono. Può essere una costante (Do, Re, Mi, Sol diesis, ...) oppure un qualsiasi numero"},
    {LabelTest::Equals, "(NOME:)", "Il nome dell'entità su cui opererà la funzione"},
    {LabelTest::Equals, "(RIGHE:)", "Il numero di righe da disegnare"},
    {LabelTest::Equals, "(COLONNE:)", "Il numero di colonne da disegnare"},
    {LabelTest::Equals, "(RIGA:)", "La riga su cui opererà la funzione"},
    {LabelTest::Equals, "(COLONNA:)", "La colonna su cui opererà la funzione"},
    {LabelTest::Equals, "(COLONNA 1:)", "I valori con cui riempire la prima colonna. I valori vanno specificati separandoli con il simbolo | (es: 5|3.14|53|\"Mario\"|... )"},
    {LabelTest::Equals, "(COLONNA 2:)", "I valori con cui riempire la seconda colonna. I valori vanno specificati separandoli con il simbolo | (es: 5|3.14|53|\"Mario\"|... )"},
    {LabelTest::Equals, "(ALLINEAMENTO ORIZZONTALE:)", "L'allineamento orizzontale del testo. Può essere una di queste costanti: a destra, a sinistra, al centro"},
    {LabelTest::Equals, "(ALLINEAMENTO VERTICALE:)", "L'allineamento verticale del testo. Può essere una di queste costanti: in alto, in basso, al centro"},
    {LabelTest::Equals, "(ORIGINE X:)", "L'origine X in pixel dell'immagine (distanza dal margine sinistro dell'immagine)"},
    {LabelTest::Equals, "(ORIGINE Y:)", "L'origine Y in pixel dell'immagine (distanza dal margine in alto dell'immagine)"},
    {LabelTest::Equals, "(STILE:)", "Lo stile con cui verrà disegnato il testo: il valore deve essere una variabile definita tramite la fuznione ottieni stile testo"},
    {LabelTest::Equals, "(PAROLA:)", "L'insieme di caratteri o un singolo carattere da cercare all'interno del testo (es. \"ciao\",\"é\",\"3.14\",\"?\")"},
    {LabelTest::Equals, "(NUOVA PAROLA:)", "L'insieme di caratteri o un singolo carattere che verranno usati per la sostituzione (es. \"ciao\",\"é\",\"3.14\",\"?\")"},
    {LabelTest::Equals, "(SCALA ASSE X:)", "La dimensione orizzontale in scala dell'immagine. 1 = dimensione reale, 2 = dimensione doppia, 3 = dimensione tripla, 0.5 = dimensione dimezzata, ecc.."},
    {LabelTest::Equals, "(SCALA ASSE Y:)", "La dimensione verticale in scala dell'immagine. 1 = dimensione reale, 2 = dimensione doppia, 3 = dimensione tripla, 0.5 = dimensione dimezzata, ecc.."},
    {LabelTest::Equals, "(VELOCITA ANIMAZIONE:)", "La velocità di scorrimento dell'animazione in fotogrammi al secondo. Una buona animazione deve avere almeno 24 fotogrammi al secondo per essere fluida."},
    {LabelTest::Equals, "(FOTOGRAMMI:)", "Il numero di fotogrammi che compongono l'animazione"},
    {LabelTest::Equals, "(NOTE: Do-Re-Mi- - -)", "Le note musicali della melodia. Devono essere scritte nella sintassi -nota-nota- . Uno spazio vuoto tra due trattini significa una pausa (es: Do-Re- -Mi-)"},
    {LabelTest::Equals, "(RIPETI MELODIA:)", "Indica se ripetere continuamente la melodia (vero o 1) oppure no (falso o 0)"},
    {LabelTest::Equals, "(BPM:)", "Battiti Per Minuto, indica la velocità d'esecuzione della melodia"},
    {LabelTest::Equals, "(DATA:)", "La data da esaminare"},
    {LabelTest::Equals, "(DATA 1:)", "La prima data che utilizzerà la funzione"},
    {LabelTest::Equals, "(DATA 2:)", "La seconda data che utilizzerà la funzione"},
    {LabelTest::Equals, "(ELEMENTO:)", "L'elemento su cui opererà la funzione"},
    {LabelTest::Equals, "(GIORNO:)", "Il giorno del mese. Deve essere un valore compreso tra 1 e 31"},
    {LabelTest::Equals, "(MESE:)", "Il mese dell'anno. Deve essere un valore compreso tra 1 e 12"},
    {LabelTest::Equals, "(ANNO:)", "L'anno convenzionale (DC) sul pianeta Terra. Deve essere un valore maggiore di 1980"},
    {LabelTest::Equals, "(ORA:)", "L'ora del girono. Deve essere un valore compreso tra 0 e 23 "},
    {LabelTest::Equals, "(MINUTO:)", "Il minuto del giorno. Deve essere un valore compreso tra 0 e 59"},
    {LabelTest::Equals, "(SECONDO:)", "Il secodno del minuto. Deve essere un valore compreso tra 0 e 59"},
    {LabelTest::Equals, "(SECONDI:)", "La durata in secondi"},
    {LabelTest::Equals, "(OGGETTO:)", "L'oggetto su cui opererà la funzione"},
    {LabelTest::Equals, "(ESEMPLARE:)", "L'esemplare su cui opererà la fuznione"},
    {LabelTest::Equals, "(VELOCITA:)", "La velocità dell'oggetto/esemplare in pexel per passaggio (pixel per 1/30 secondi)"},
    {LabelTest::Equals, "(DIREZIONE:)", "La direzione dell'oggetto/esemplare in gradi. Deve essere un valore compreso tra 0 e 360"},
    {LabelTest::Equals, "(ROTAZIONE:)", "La rotazione in gradi. Deve essere un valore compreso tra 0 e 360"},
    {LabelTest::Equals, "(Z:)", "La profondità dell'oggetto/esemplare. Più il valore è alto, più verrà disegnato sotto. Può essere un valore negativo."},
    {LabelTest::Equals, "(ELEMENTO 1:)", "Il primo elemento su cui opera la funzione"},
    {LabelTest::Equals, "(ELEMENTO 2:)", "Il secondo elemento su cui opera la funzione"},
    {LabelTest::Equals, "(PERCORSO:)", "Il percorso assegnato all'oggetto/semplare. Deve essere una variabile definita tramite la funzione ottieni percorso"},
    {LabelTest::Equals, "(TIPO:)", "Il tipo di percorso, \"dritto\" o \"curve\""},
    {LabelTest::Equals, "(CHIUSO:)", "Indica se il percorso sarà chiuso (vero o 1) o aperto (falso o 0)"},
    {LabelTest::Equals, "(COORDINATE:)", "Indica le coordinate X e Y del percorso. Le coordinate vanno scritte nella sintassi x,y/x,y/…"},
    {LabelTest::Equals, "(RELATIVO:)", "Indica se il percorso va eseguito in relazione alle coordinate dell'esempalare (vero o 1) o se va eseguito in modo assoluto (falso o 0)"},
    {LabelTest::Equals, "(QUANDO FINISCE:)", "Indica all'esemplare cosa fare quando finisce di seguire il percorso: stai fermo, torna al punto di partenza, continua a muoverti in quella direzione, torna indietro"},
    {LabelTest::Equals, "(DISEGNA PERCORSO:)", "Indica se disegnare il percorso da seguire (vero o 1) oppure no (falso o 0)"},
    {LabelTest::Equals, "(VALORE PREDEFINITO:)", "Indica il valore predefinito utilizzato dalla funzione"},
    {LabelTest::Equals, "(VALORE MINIMO:)", "Indica il valore minimo della barra"},
    {LabelTest::Equals, "(VALORE MASSIMO:)", "Indica il valore massimo della barra"},
    {LabelTest::Equals, "(CIFRARIO: \" \")", "Indica il cifrario da utilizzare:  \"Atbash\", \"Cesare\", \"Sostituzione a sequenza\", \"Parola chiave\", \"Vigenere\", \"Vernam\""},
    {LabelTest::Equals, "(CHIAVE:)", "Indica la chiave da utilizzare per cifrare il messaggio segreto. Il tipo di chiave varia in base al cifrario (vedi manuale per maggiori informazioni)"},
    {LabelTest::Equals, "(PORTA:)", "Indica la porta con cui comunicare con arduino (es. \"COM1\",\"COM2\",\"COM3\")"},
    {LabelTest::Equals, "(BAUD:)", "Indica la velocità di comunicazione dei dati in Baud"},
    {LabelTest::Equals, "(TESTO INSERITO:)", "Il testo da inserire nella posizione specificata"},
    {LabelTest::Equals, "(EFFETTO:)", "L'effetto da utilizzare..."},
    {LabelTest::Equals, "(TASTO:)", "Il tasto del mouse da controllare: \"sinistro\", \"destro\" o \"centrale\")"},
    {LabelTest::Equals, "(DIMENSIONE MINIMA:)", "la dimensione minima di una particella"},
    {LabelTest::Equals, "(DIMENSIONE MASSIMA:)", "La dimensione massima di una particella"},
    {LabelTest::Equals, "(COLORE INIZiale:)", "Il colore iniziale della particella"},
    {LabelTest::Equals, "(COLORE MEDIANO:)", "Il colore della particella a metà della sua esistenza"},
    {LabelTest::Equals, "(COLORE FINALE:)", "Il colore della particella alla fine della sua esistenza"},
    {LabelTest::Equals, "(TRASPARENZA INIZiale:)", "La trasparenza iniziale della particella. valore tra 0 e 1"},
    {LabelTest::Equals, "(TRASPARENZA FINALE:)", "La trasparenza della particella alla fine della sua esistenza"},
    {LabelTest::Equals, "(TRASPARENZA MEDIANA:)", "la trasparenza della particella a metà della sua esistenza"},
    {LabelTest::Equals, "(VELOCITA MINIMA:)", "la velocità minima della paricella"},
    {LabelTest::Equals, "(INCREMENTO DIREZIONE:)", "L'incremento in gradi per passaggio (gradi per 1/30 secondi) della direzione della particella"},
    {LabelTest::Equals, "(VELOCITA MASSIMA:)", "La velocità massima della particella"},
    {LabelTest::Equals, "(ROTAZIONE MINIMA:)", "La rotazione minima della particella"},
    {LabelTest::Equals, "(ROTAZIONE MASSIMA:)", "La rotazione massima in gradi della particella"},
    {LabelTest::Equals, "(DIREZIONE MINIMA:)", "La direzione minima in gradi della particella"},
    {LabelTest::Equals, "(DIREZIONE MASSIMA:)", "La direzione massima in gradi della particella"},
    {LabelTest::Equals, "(COLORE ADDITIVO:)", "Imposta la sintesi additiva del colore (vero o 1) oppure no (falso o 0)"},
    {LabelTest::Equals, "(DURATA MINIMA:)", "Il tempo minimo d'esistenza della particella in passaggi  (1/30 secondi)"},
    {LabelTest::Equals, "(DURATA MASSIMA:)", "Il tempo massimo d'esistenza della particella in passaggi  (1/30 secondi)"},
    {LabelTest::Equals, "(CRESCITA:)", "L'aumento della scala della particella per passaggi (scala per 1/30 secondi)"},
    {LabelTest::Equals, "(VARIAZIONE CRESCITA:)", "Il range di variazione casuale della scala della particella per ogni passaggio"},
    {LabelTest::Equals, "(VARIAZIONE VELOCITA:)", "Il range di variazione casuale variazione della velocità della particella per ogni passaggio"},
    {LabelTest::Equals, "(VARIAZIONE DIREZIONE:)", "Il range di variazione casuale variazione della direzione della particella per ogni passaggio"},
    {LabelTest::Equals, "(VARIAZIONE ROTAZIONE:)", "Il range di variazione casuale della rotazione della particella per ogni passaggio"},
    {LabelTest::Equals, "(ACCELERAZIONE:)", "L'accelerazione della particella in pixel per passaggio (pixel per 1/30 secondi)"},
    {LabelTest::Equals, "(INCREMENTO ROTAZIONE:)", "L'incremento in gradi per passaggio (gradi per 1/30 secondi) della rotazione della particella"},
    {LabelTest::Equals, "(FORMA:)", "La forma della particella o del generatore di particelle (vedi manuale)"},
    {LabelTest::Equals, "(PARTICELLA:)", "la particella utilizzata dal generatore, deve essere una variabile definita tramite la funzione ottieni particella"},
    {LabelTest::Equals, "(NUMERO:)", "Indica la quantità di particelle o altre entità specificate dalla funzione"},
    {LabelTest::Equals, "(DISTRIBUZIONE:)", "La distribuzione delle particelle all'interno dell'area: \"omogenea\", \"verso il centro\", \"verso il bordo\"."},
    {LabelTest::Equals, "(DIVIDENDO:)", "Il dividendo della divisione"},
    {LabelTest::Equals, "(DIVISORE:)", "Il divisore della divisione"},
    {LabelTest::Equals, "(FOTOGRAMMA:)", "Il fotogramma da disegnare. Deve essere un numero maggiore di 1"},
    {LabelTest::Equals, "(POSIZIONE TRACCIA:)", "la posizione della traccia audio in secondi"},
    {LabelTest::Equals, "(ANGOLO:)", "l'angolo del vettore"},
    {LabelTest::Equals, "(LUNGHEZZA:)", "la lunghezza del vettore"},
    {LabelTest::Equals, "(DICE:)", "Il testo che dice l'elemento (tramite un fumetto)"},
    {LabelTest::Equals, "(PENSA:)", "Il testo che pensa l'elemento (tramite un fumetto)"},
};

// Tests one row against the label `sel` and the usage template `hint` it was found in. Characters
// are compared as they are, with no trimming and no change of case: "(x:)" does not match "(X:)",
// nor does "X:" without its parentheses. The caller therefore has to cut the label out with both
// parentheses and nothing around them. The views are only read during the call and are not kept.
bool Holds(LabelTest test, std::string_view label, std::string_view sel, std::string_view hint) {
    switch (test) {
    // The whole label has to agree, so "(X:)" does not answer for "(X 1:)", and each numbered
    // label needs its own row. An empty `sel` equals none of the labels.
    case LabelTest::Equals: return sel == label;
    // The row's text is sought inside the selection, not the other way round. "(TESTO: "ciao")"
    // holds "(TESTO:" at position 0 and passes, whatever sample text follows the colon. "(TESTO)"
    // has no colon and fails, and so does an empty selection.
    case LabelTest::Contains: return sel.find(label) != std::string_view::npos;
    // The grid meaning is the fallback of the two: it holds when the word is missing, so an empty
    // hint or one of some unrelated function gets the grid's text for "(DIMENSIONE:)".
    case LabelTest::SizeOfGrid: return sel == label && hint.find("stile") == std::string_view::npos;
    // The exact reverse of the case above, so for "(DIMENSIONE:)" one of the two rows holds, and
    // just one, whatever the hint. The word may stand anywhere in the hint but only in lower case:
    // "ottieni stile testo" counts, while "(STILE:)" alone does not. Change the word in both cases
    // together, or some hints would satisfy both rows or neither.
    case LabelTest::SizeOfStyle: return sel == label && hint.find("stile") != std::string_view::npos;
    }
    // Reached only with a value that has no case above; such a row then counts as not matching.
    return false;
}

}  // namespace

// What a label without a row is answered with. It is no row of the table, so Hint_Labels does not
// list it.
const char* const kNoDescription = "suggerimento disponibile a breve ...";

// Finds the description of the label `sel`; the hint matters only for "(DIMENSIONE:)". The result
// is never null: it is a row's text or kNoDescription, and the caller neither frees it nor needs
// to copy it. For "(DIMENSIONE:)" in a hint with "stile", the grid row fails, the style row below
// it holds, and the text about the height of the characters is returned.
const char* Hint_Describe(std::string_view sel, std::string_view hint) {
    // Set before the search, so an unknown or empty label comes out with the placeholder and needs
    // no check after the loop.
    const char* found = kNoDescription;
    // There is no early exit: a later row that holds replaces an earlier one. For "(TESTO 3:)" the
    // Contains row fails, the label's own row further down sets `found`, and the remaining rows
    // leave it alone. Stopping at the first match would give the same answers with the present
    // rows, but would turn round which row wins for any overlapping row added later.
    for (const LabelRow& row : kLabels)
        if (Holds(row.test, row.label, sel, hint)) found = row.description;
    // The pointer does not refer to `sel` or `hint`, so the texts behind those views may go away
    // once this returns.
    return found;
}

// Lists the table as pairs of label and description. The kind of test is left out, so the pairs
// alone cannot repeat the choice Hint_Describe makes: "(DIMENSIONE:)" comes twice, the grid's text
// before the style's, and "(TESTO:" comes as a bare fragment without its closing parenthesis.
std::vector<std::pair<const char*, const char*>> Hint_Labels() {
    // Built anew on each call and owned by the caller, who may sort or shorten it without touching
    // kLabels. Only the pointers are copied; the texts behind them are the table's own.
    std::vector<std::pair<const char*, const char*>> rows;
    // Nothing is filtered or sorted, so entry i here is row i of kLabels. A caller that keys the
    // pairs by label has to allow for the repeated one, as a plain map would keep just one of its
    // two texts. The members are pointers, so comparing them with == compares addresses and not
    // characters.
    for (const LabelRow& row : kLabels) rows.emplace_back(row.label, row.description);
    return rows;
}
