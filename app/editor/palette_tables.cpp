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

// Keeps the palette's texts in constant tables and finds them by position, title or colour number.
// Construct templates, categories and notes are built on first use and then kept, so the
// references handed out stay valid; kits and colours are plain arrays. Category pages and
// CallTemplate meet in the command rows: a page shows the item text of a command's row, and
// CallTemplate starts from such a shown text to find what a press inserts. Positions carry
// meaning, since groups, kits and colours are addressed by index.
std::string Blanks(size_t n) { return std::string(n, ' '); }

// A template's empty lines hold nothing: End on one stays at its start.
std::vector<std::string> MakeConstructs() {
    const std::string skeleton = "INIZIA" + Blanks(69) + "\r\n" +
                                 "//inserisci qui il codice da eseguire una sola volta all'inizio\r\n" +
                                 "\r\n" +
                                 "CICLO CONTINUO" + Blanks(69) + "\r\n" +
                                 "//inserisci qui il codice da eseguire in continuazione\r\n" +
                                 "\r\n";
    // ConstructTemplate picks by position, so the skeleton must stay entry 0 and the condition
    // entry 5. Neighbouring literals without a comma join into one text; a stray comma would split
    // a construct and shift those after it.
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

// A name on a page: a text of its own, or a command's row named by its
// handle, whose item (its paletteItem, or else its words) the page shows.
struct PaletteName {
    // Neither constructor is explicit, so one page list can mix plain texts and cmd:: handles.
    // Each sets one pointer and leaves the other null; Category tells the kinds apart by testing
    // text.
    constexpr PaletteName(const char* text) : text(text) {}
    // Keeps the command's address, not a copy, so the command must outlive kCategoryNames.
    constexpr PaletteName(const CommandName& command) : command(&command) {}
    const char* text = nullptr;
    const CommandName* command = nullptr;
};

struct CategoryNames {
    const char* title;
    std::vector<PaletteName> names;
};

// A page's place in this list is its category number, from 0, and kGroups opens ranges of those
// numbers: {18, 4} is Tasti virtuali to Caselle di testo. The six ranges cover 0 to 26 once each,
// so a page added, removed or moved needs kGroups checked, and kFunctionCategoryCount if the
// number of pages changes. A command may stand on several pages, as DistruggiInterfaccia does on
// four. The list is built during start-up, so Category must not be called from another file's
// static initialiser.
const std::vector<CategoryNames> kCategoryNames = {
    {"Disegno geometrico",
     {cmd::DisegnaCerchio, cmd::DisegnaRettangolo, cmd::DisegnaTriangolo, cmd::DisegnaLinea,
      cmd::DisegnaPunto, cmd::DisegnaEllisse, cmd::DisegnaPoligonoRegolare, cmd::DisegnaCerchioMulticolore,
      cmd::DisegnaRettangoloMulticolore, cmd::DisegnaTriangoloMulticolore, cmd::DisegnaSettoreCircolare,
      cmd::DisegnaArco, cmd::DisegnaRighelli, cmd::DisegnaGoniometro}},
    {"Immagini",
     {"ottieni immagine (carica immagine)", cmd::DisegnaImmagine,
      "ottieni immagine animata (carica immagine)", "disegna immagine animata", cmd::DisegnaFotogramma,
      cmd::EliminaImmagine, cmd::TimbraConQuestoElemento, cmd::CancellaTimbri, cmd::DisegnaPixelArt}},
    {"Colore",
     {"ottieni colore rgb (rosso, verde, blu)", "ottieni colore hsv (tinta, saturazione, luminosità)",
      "ottieni miscela colori (mischia due colori insieme)", cmd::OttieniColoreDiQuestoPixel}},
    {"Scrittura",
     {cmd::DisegnaTesto, cmd::OttieniStileTesto, cmd::FaiParlareUnElemento, "fai pensare un elemento "}},
    {"Effetti speciali",
     {cmd::DisegnaEffettoSpecialeAnimatoPredefinito, cmd::OttieniParticella,
      cmd::DisegnaDirettamenteDelleParticelle, cmd::OttieniGeneratoreDiParticelle,
      cmd::AttivaGeneratoreDiParticelle, cmd::AttivaGeneratoreDiParticelleSoloPerUnIstante,
      cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneCreato, cmd::DisegnaEffettoSpecialeSuUnElemento,
      cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneDistrutto}},
    {"Matematica base",
     {cmd::OttieniIlMassimoTra, cmd::OttieniIlMinimoTra, cmd::OttieniLaMediaTra,
      cmd::OttieniIlValorePiuVicinoAllaMediaTra, cmd::OttieniLArrotondamentoPerDifettoDi,
      cmd::OttieniLArrotondamentoPerEccessoDi, cmd::OttieniIlQuozienteDellaDivisioneTra,
      cmd::OttieniIlRestoDellaDivisioneTra, cmd::OttieniIlValoreInteroDi, cmd::OttieniIlValoreDecimaleDi}},
    {"Matematica",
     {cmd::OttieniLaRadiceQuadrataDi, cmd::OttieniDistanzaTraDuePunti, cmd::OttieniDirezioneTraDuePunti,
      cmd::OttieniIlValoreAssolutoDi, cmd::OttieniIlSegnoDi, cmd::OttieniLInterpolazioneLineareTra,
      cmd::OttieniIlValoreLimitatoDellaVariabileTra, cmd::OttieniLaFunzioneEsponenzialeDi,
      "ottieni il logaritmo naturale di ", cmd::OttieniIlLogaritmoInBase2Di,
      cmd::OttieniIlLogaritmoInBase10Di, cmd::OttieniIlLogaritmoInBaseNDi}},
    {"Casualità",
     {cmd::OttieniUnoACasoDiQuestiValori, cmd::OttieniUnValoreCompresoTraQuesti,
      cmd::OttieniUnValoreInteroCompresoTraQuesti, cmd::AttivaCasualitaDiversaPerOgniAvvio}},
    {"Trigonometria",
     {cmd::OttieniIlSenoDi, cmd::OttieniIlCosenoDi, cmd::OttieniLaTangenteDi, cmd::OttieniLArcosenoDi,
      cmd::OttieniLArcotangenteDi, cmd::OttieniLArcotangente2Di,
      cmd::OttieniIlValoreConvertitoDaRadiantiAGradiDi, cmd::OttieniIlValoreConvertitoDaGradiARadiantiDi,
      cmd::OttieniLaComponenteXDelVettoreDatoAngoloELunghezza,
      cmd::OttieniLaComponenteYDelVettoreDatoAngoloELunghezza, cmd::OttieniDifferenzaAngolareTra}},
    {"Oggetti",
     {cmd::CreaUnOggetto, cmd::CreaUnEsemplare, cmd::ModificaUnElemento,
      cmd::OttieniRisultatoControlloCollisioneTra, cmd::OttieniRisultatoControlloSeEsistonoEsemplariDi,
      cmd::DistruggiUnEsemplare, cmd::DistruggiTuttiGliEsemplariDi,
      cmd::OttieniRisultatoControlloSeElementoEStatoCliccato,
      cmd::OttieniRisultatoControlloSeElementoECliccato,
      cmd::OttieniRisultatoControlloSeElementoHaToccatoIlBordoDellaFinestra,
      cmd::ImpostaElementoTrascinabile}},
    {"Ogggetti (avanzate)",
     {cmd::OttieniUltimoEsemplareCliccato, cmd::DistruggiQuestiElementiQuandoCollidonoTraLoro,
      cmd::DistruggiElementoQuandoCollideCon, cmd::DistruggiElementoQuandoQuestaSuaVariabileLocaleEquivaleA,
      cmd::DistruggiElementoQuandoEsceDallaFinestra,
      cmd::DistruggiElementiCheSiTrovanoInQuestAreaRettangolare,
      cmd::DistruggiElementiCheSiTrovanoInQuestAreaCircolare, cmd::MuoviUnElementoVersoUnPunto,
      cmd::OttieniDistanzaTraDueElementi, cmd::OttieniRisultatoControlloSeCiSonoElementiInQuestoPunto,
      cmd::OttieniNomeDellEsemplarePiuVicinoA, cmd::OttieniNomeDellEsemplarePiuLontanoDa}},
    {"Percorsi",
     {cmd::OttieniUnPercorso, cmd::AssegnaUnPercorsoDaSeguireAUnElemento, cmd::FermaMovimentoDiUnElemento,
      cmd::OttieniVelocitaPercorrenzaPercorso, cmd::ImpostaVelocitaPercorrenzaPercorso}},
    {"Tabelle",
     {cmd::CreaTabella, cmd::ModificaTabella, cmd::OttieniDatoDaTabella, cmd::RiempiTabella,
      cmd::DistruggiTabella, cmd::DisegnaTabella, cmd::EsportaTabella, cmd::ImportaTabella}},
    {"Arduino", {cmd::OttieniConnessioneConArduino, cmd::InviaTestoAdArduino, cmd::OttieniTestoDaArduino}},
    {"Varie",
     {cmd::ImpostaGriglia, cmd::ImpostaSchermoIntero, cmd::SalvaSchermata, cmd::CreaGifAnimata,
      cmd::EsciDalProgramma, cmd::RiavviaIlProgramma, cmd::CopiaNegliAppunti, cmd::OttieniTestoDagliAppunti,
      cmd::OttieniRisultatoControlloSeCETestoNegliAppunti}},
    {"Suono",
     {cmd::Suona, cmd::InterrompiTuttiISuoni, cmd::OttieniVolumePrincipale, cmd::OttieniVolumeMicrofono}},
    {"Suono (avanzate)",
     {cmd::SuonaAudioDinamico, cmd::ModificaAudioDinamico, cmd::OttieniRisultatoControlloSeStaSuonando,
      cmd::MettiInPausaQuestoSuono, cmd::RiprendiASuonareQuestoSuono,
      cmd::OttieniRisultatoControlloSeQuestoSuonoEInPausa, cmd::OttieniPosizioneAttualeTracciaDelSuono,
      cmd::OttieniLunghezzaTracciaDelSuono, cmd::ModificaPosizioneAscoltatore}},
    {"Melodie", {cmd::SuonaMelodia}},
    {"Tasti virtuali", {cmd::CreaTastoVirtuale, cmd::CreaClasseDiTasti, cmd::DistruggiInterfaccia}},
    {"Opzioni",
     {cmd::CreaInterruttore, cmd::CreaCasellaDiSpunta, cmd::CreaGruppoDiOpzioni, cmd::DistruggiInterfaccia}},
    {"Barre di controllo",
     {cmd::CreaBarraDiControlloOrizzontale, cmd::CreaBarraDiControlloVerticale, cmd::DistruggiInterfaccia}},
    {"Caselle di testo",
     {cmd::CreaCasellaDiTesto, cmd::CreaCasellaDiTestoMultilinea, cmd::ImpostaTestoInUnaCasellaDiTesto,
      cmd::DistruggiInterfaccia}},
    {"Analisi testo",
     {cmd::OttieniIlSimboloDiUnTestoAUnaDeterminataPosizione,
      cmd::OttieniIlNumeroDiParoleSpecificateInUnTesto, cmd::OttieniUnPezzoDiQuestoTesto,
      cmd::OttieniPosizioneParola}},
    {"Modifica testo",
     {cmd::OttieniNumeroDaTesto, cmd::OttieniTestoConParolaSostituita,
      cmd::OttieniTestoConParolaSostituitaSoloLaPrimaVolta,
      cmd::OttieniTestoConInseritoAltroTestoAUnaDeterminataPosizione, cmd::OttieniTestoMaiuscolo,
      cmd::OttieniTestoMinuscolo}},
    {"Crittografia", {cmd::OttieniTestoCifrato, cmd::OttieniTestoDecifrato}},
    {"File di testo",
     {cmd::ScriviSuQuestoFile, cmd::ScriviUnaNuovaLineaSuQuestoFile, cmd::SovrascriviSuQuestoFile,
      cmd::OttieniTestoDaQuestoFile, cmd::OttieniUnaRigaDiTestoDaQuestoFile}},
    {"Date e orari",
     {cmd::OttieniDataAttuale, cmd::OttieniDataAttualeComeTesto, cmd::OttieniGiornoAttuale,
      cmd::OttieniNomeDelGiornoAttuale, cmd::OttieniMeseAttuale, cmd::OttieniNomeDelMeseAttuale,
      cmd::OttieniAnnoAttuale, cmd::OttieniUnaData, cmd::OttieniRisultatoControlloSeLaDataEOggi,
      cmd::OttieniElementoDaQuestaData, cmd::OttieniRisultatoConfrontoDate,
      cmd::OttieniDifferenzaTraDueDate}},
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

// A row too many does not compile, but a row too few leaves null pointers at the end, and
// KitTitled would compare a string with null. Titles must differ, since KitTitled stops at the
// first match.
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

// Each text has exactly one blank at either end, which ColourNumber relies on when it cuts the
// word out. The swatch number is looked up from the word, not read from the tooltip, so the two
// must be kept in step by hand. By its tooltip, oro is 0 × 65536 + 215 × 256 + 255 = 55295.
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

// No range check: item must be 0 to kColourCount - 1, and the same holds for ColourNumber.
const ColourItem& ColourAt(int item) { return kColours[item]; }

// Asks the interpreter's colour words for the number. A name they do not know gives -1, which no
// real colour number equals.
double ColourNumber(int item) {
    // The language's word: the name without its blanks, inner ones as "_".
    std::string word = kColours[item].text;
    // Drops one character at each end: " rosa vivo " has 11 and leaves the 9 of "rosa vivo", which
    // the loop below makes "rosa_vivo". A text without its outer blanks would lose letters here.
    word = word.substr(1, word.size() - 2);
    for (char& c : word)
        if (c == ' ') c = '_';
    const char* number = ColourWord_Number(word);
    return number ? std::strtod(number, nullptr) : -1;
}

// The inverse of ColourNumber, trying the items in order, with a fresh word lookup for each. Pass
// a real colour number: -1 is also ColourNumber's answer for an unknown word, so it would match
// such an item.
int ColourOfNumber(double number) {
    // Comparing doubles exactly works because colour numbers are whole and at most 16777215 (255
    // in all three parts), well within what a double holds exactly.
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
        // made is the place in the result, while white and black number the two kinds of key
        // separately: natural, sharp, natural in a row get the indexes 0, 7, 1.
        int made = 0, white = 0, black = 0;
        for (const NoteName& note : kNoteNames) {
            // Skipped before made goes up, so flats leave no gaps. Exactly kNoteCount entries must
            // remain: more would write past the array, fewer would leave empty notes at its end.
            if (note.step == NoteName::Flat) continue;
            const bool sharp = note.step == NoteName::Sharp;
            // Only the chosen branch of the conditional runs, so a sharp does not advance white,
            // nor a natural black. The name is a view, so the text in kNoteNames must stay alive.
            // The ratio goes through a string to give strtod a terminated text; that temporary
            // lives until the statement ends.
            keys[size_t(made++)] = {note.spoken, sharp, sharp ? 7 + black++ : white++,
                                    std::strtod(std::string(note.ratio).c_str(), nullptr)};
        }
        return keys;
    }();
    // Unchecked: order must be 0 to kNoteCount - 1.
    return notes[size_t(order)];
}

const std::string& ConstructTemplate(int construct) {
    static const std::vector<std::string> templates = MakeConstructs();
    // A bad number throws std::out_of_range; a negative one becomes a huge size_t and is caught
    // the same way.
    return templates.at(size_t(construct));
}

// Resolves the pages of kCategoryNames at the first call and keeps the result. A number outside 0
// to 26 throws std::out_of_range.
const FunctionCategory& Category(int category) {
    static const std::vector<FunctionCategory> kCategories = [] {
        std::vector<FunctionCategory> categories;
        for (const CategoryNames& page : kCategoryNames) {
            // This reference points into a growing vector and is good only until the next
            // emplace_back, so each page is filled completely before the loop moves on.
            FunctionCategory& made = categories.emplace_back(FunctionCategory{page.title, {}});
            for (const PaletteName& name : page.names) {
                if (name.text) {
                    made.names.push_back(name.text);
                    continue;
                }
                const CommandRow& row = Command_Of(*name.command);
                // Only the pointer is stored, so the row's texts must last as long as the
                // catalogue.
                made.names.push_back(row.paletteItem ? row.paletteItem : row.words);
            }
        }
        return categories;
    }();
    return kCategories.at(size_t(category));
}

// A number outside the table gives an empty range instead of an error. Button 3 gives {15, 3}:
// categories 15 to 17, Suono to Melodie.
FunctionGroup Group(int button) {
    return button >= 0 && button < kFunctionGroupCount ? kGroups[button] : FunctionGroup{0, 0};
}

// The first hit wins: the exact name among the command rows, the name without trailing blanks
// there, kCallTemplates, and last the name itself. A command row therefore takes precedence over a
// kCallTemplates entry of the same name.
std::string CallTemplate(const std::string& name) {
    // Without a paletteCall this returns the row's words, not the name, so an item whose shown
    // text differs from the command still inserts the command.
    if (const CommandRow* row = Command_FindPaletteItem(name)) return row->paletteCall ? row->paletteCall : row->words;
    // An item may show its words with a blank after them: its row's text,
    // or, where the row has none, the item's name as it stands.
    const std::string_view words = std::string_view(name).substr(0, name.find_last_not_of(' ') + 1);
    // Here the fallback is name with its blanks kept, unlike the exact match above. For an empty
    // or all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so words is simply
    // empty.
    if (const CommandRow* row = Command_FindPaletteItem(words)) return row->paletteCall ? row->paletteCall : name;
    for (const auto& [function, call] : kCallTemplates)
        if (name == function) return call;
    return name;
}

// Unchecked: kit must be 0 to kKitCount - 1.
const Kit& KitAt(int kit) { return kKits[kit]; }

// The whole title must match, letter case included. The pointer leads into kKits, so the caller
// must not free it, and must test it for null.
const Kit* KitTitled(const std::string& title) {
    for (const Kit& kit : kKits)
        if (title == kit.title) return &kit;
    return nullptr;
}

}  // namespace palette
