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

// A place of the keyword table: a text of its own, or a command's row named
// by its handle, whose entry (Command_Entry) the place holds.
struct KeywordPlace {
    constexpr KeywordPlace(const char* text) : text(text) {}
    constexpr KeywordPlace(const CommandName* command) : command(command) {}
    const char* text = nullptr;
    const CommandName* command = nullptr;
};

// Entries 0 to 190 are argument labels (kTokFirstPhrase), the rest command phrases and named
// values. Five texts stand twice; both copies count. A place that names a
// handle is a command written as a language row (command_rows.h): its entry
// is taken from the row, and a row listed twice fills both places.
constexpr KeywordPlace kKeywords[] = {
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
    &cmd::DisegnaCerchioMulticolore,
    &cmd::DisegnaEllisseMulticolore,
    &cmd::DisegnaRettangoloMulticolore,
    &cmd::DisegnaTriangoloMulticolore,
    &cmd::DisegnaLineaMulticolore,
    &cmd::DisegnaPoligonoRegolareMulticolore,
    &cmd::DisegnaTestoMulticolore,
    &cmd::DisegnaSettoreCircolareMulticolore,
    &cmd::DisegnaSettoreCircolare,
    &cmd::DisegnaArco,
    // 201-207, drawing of shapes.
    &cmd::DisegnaCerchio,
    &cmd::DisegnaEllisse,
    &cmd::DisegnaRettangolo,
    &cmd::DisegnaTriangolo,
    &cmd::DisegnaLinea,
    &cmd::DisegnaPunto,
    &cmd::DisegnaPoligonoRegolare,
    // 208-217, drawing of text, images, pixel art and measuring aids.
    &cmd::DisegnaTesto,
    &cmd::DisegnaImmagine,
    &cmd::DisegnaFotogramma,
    &cmd::DisegnaTabella,
    &cmd::OttieniImmagine,
    &cmd::EliminaImmagine,
    &cmd::OttieniStileTesto,
    &cmd::DisegnaPixelArt,
    &cmd::DisegnaRighelli,
    &cmd::DisegnaGoniometro,
    // 218-229, text.
    &cmd::OttieniNumeroDaTesto,
    "ottieni testo combinato",
    &cmd::OttieniIlSimboloDiUnTestoAUnaDeterminataPosizione,
    &cmd::OttieniIlNumeroDiParoleSpecificateInUnTesto,
    &cmd::OttieniLunghezzaTesto,
    &cmd::OttieniTestoConParolaSostituitaSoloLaPrimaVolta,
    &cmd::OttieniTestoConParolaSostituita,
    &cmd::OttieniTestoMaiuscolo,
    &cmd::OttieniTestoMinuscolo,
    &cmd::OttieniUnPezzoDiQuestoTesto,
    &cmd::OttieniTestoConInseritoAltroTestoAUnaDeterminataPosizione,
    &cmd::OttieniPosizioneParola,
    // 230-233, randomness.
    &cmd::OttieniUnoACasoDiQuestiValori,
    &cmd::OttieniUnValoreCompresoTraQuesti,
    &cmd::OttieniUnValoreInteroCompresoTraQuesti,
    &cmd::AttivaCasualitaDiversaPerOgniAvvio,
    // 234-234, logic.
    &cmd::OttieniLaNegazioneDi,
    // 235-258, mathematics.
    &cmd::OttieniLArrotondamentoPerDifettoDi,
    &cmd::OttieniLArrotondamentoPerEccessoDi,
    &cmd::OttieniIlValoreInteroDi,
    &cmd::OttieniIlValoreDecimaleDi,
    &cmd::OttieniIlValoreAssolutoDi,
    &cmd::OttieniIlSegnoDi,
    &cmd::OttieniIlMassimoTra,
    &cmd::OttieniIlMinimoTra,
    &cmd::OttieniLaMediaTra,
    &cmd::OttieniIlValorePiuVicinoAllaMediaTra,
    &cmd::OttieniLInterpolazioneLineareTra,
    &cmd::OttieniIlValoreLimitatoDellaVariabileTra,
    &cmd::OttieniLaFunzioneEsponenzialeDi,
    &cmd::OttieniIlLogaritmoNaturaleDi,
    &cmd::OttieniIlLogaritmoInBase2Di,
    &cmd::OttieniIlLogaritmoInBase10Di,
    &cmd::OttieniIlLogaritmoInBaseNDi,
    &cmd::OttieniLaPotenzaDi,
    &cmd::OttieniIlQuadratroDi,
    &cmd::OttieniLaRadiceQuadrataDi,
    &cmd::OttieniIlQuozienteDellaDivisioneTra,
    &cmd::OttieniIlRestoDellaDivisioneTra,
    &cmd::OttieniPotenzaModulareDi,
    &cmd::OttieniRisultatoEspressioneDaTesto,
    // 259-269, trigonometry.
    &cmd::OttieniIlSenoDi,
    &cmd::OttieniIlCosenoDi,
    &cmd::OttieniLaTangenteDi,
    &cmd::OttieniLArcosenoDi,
    &cmd::OttieniLArcocosenoDi,
    &cmd::OttieniLArcotangenteDi,
    &cmd::OttieniLArcotangente2Di,
    &cmd::OttieniIlValoreConvertitoDaRadiantiAGradiDi,
    &cmd::OttieniIlValoreConvertitoDaGradiARadiantiDi,
    &cmd::OttieniLaComponenteXDelVettoreDatoAngoloELunghezza,
    &cmd::OttieniLaComponenteYDelVettoreDatoAngoloELunghezza,
    // 270-276, vectors.
    "ottieni normalizzazione componente x del vettore",
    "ottieni nomralizzazione componente y del vettore",
    &cmd::OttieniDistanzaTraDuePunti,
    &cmd::OttieniDirezioneTraDuePunti,
    "ottieni prodotto scalare di",
    "ottieni prodotto scalare normalizzato di",
    &cmd::OttieniDifferenzaAngolareTra,
    // 277-287, colours.
    &cmd::OttieniColoreRgb,
    &cmd::OttieniColoreHsv,
    &cmd::OttieniMiscelaColoriDa,
    "ottieni valore rosso da",
    "ottieni valore verde da",
    "ottieni valore blu da",
    "ottieni tinta da",
    "ottieni saturazione da",
    "ottieni luminosità da",
    &cmd::OttieniColoreDiQuestoPixel,
    &cmd::OttieniDifferenzaColori,
    // 288-303, sound.
    &cmd::Suona,
    &cmd::SuonaMelodia,
    &cmd::ImpostaVolumePrincipale,
    &cmd::OttieniVolumePrincipale,
    &cmd::OttieniSuono,
    &cmd::SuonaAudioDinamico,
    &cmd::ModificaAudioDinamico,
    &cmd::OttieniRisultatoControlloSeStaSuonando,
    &cmd::MettiInPausaQuestoSuono,
    &cmd::RiprendiASuonareQuestoSuono,
    &cmd::OttieniRisultatoControlloSeQuestoSuonoEInPausa,
    &cmd::FermaQuestoSuono,
    &cmd::OttieniPosizioneAttualeTracciaDelSuono,
    &cmd::OttieniLunghezzaTracciaDelSuono,
    &cmd::ModificaPosizioneAscoltatore,
    &cmd::OttieniVolumeMicrofono,
    // 304-312, grid, conversions, screenshots and program control.
    &cmd::ImpostaGriglia,
    "ottieni stringa da numero",
    "ottieni numero da stringa",
    &cmd::SalvaSchermata,
    &cmd::EsciDalProgramma,
    &cmd::RiavviaIlProgramma,
    &cmd::ImpostaSchermoIntero,
    &cmd::CreaGifAnimata,
    &cmd::ImpostaPausa,
    // 313-316, questions to the user. No family asks for a menu's choice or
    // a number: those two are joined, and run by nothing, as the table's own.
    &cmd::OttieniRispostaDaDomanda,
    "ottieni opzione scelta da menu",
    "ottieni numero da utente",
    &cmd::OttieniTestoDaUtente,
    // 317-320, virtual keys.
    &cmd::CreaTastoVirtuale,
    &cmd::DistruggiTastoVirtuale,
    &cmd::OttieniStatoTastoVirtuale,
    &cmd::CreaClasseDiTasti,
    // 321-327, tables.
    &cmd::CreaTabella,
    &cmd::ModificaTabella,
    &cmd::OttieniDatoDaTabella,
    &cmd::RiempiTabella,
    &cmd::DistruggiTabella,
    &cmd::EsportaTabella,
    &cmd::ImportaTabella,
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
    &cmd::OttieniDataAttualeComeTesto,
    &cmd::OttieniDataAttuale,
    &cmd::OttieniSecondoAttuale,
    &cmd::OttieniMinutoAttuale,
    &cmd::OttieniOraAttuale,
    &cmd::OttieniGiornoAttuale,
    &cmd::OttieniNomeDelGiornoAttuale,
    &cmd::OttieniMeseAttuale,
    &cmd::OttieniNomeDelMeseAttuale,
    &cmd::OttieniAnnoAttuale,
    &cmd::OttieniUnaData,
    &cmd::OttieniRisultatoControlloSeLaDataEOggi,
    &cmd::OttieniElementoDaQuestaData,
    &cmd::OttieniRisultatoConfrontoDate,
    &cmd::OttieniDifferenzaTraDueDate,
    &cmd::OttieniElementoDaQuestaData,
    // 385-391, direction game.
    &cmd::UsaGiocoDelleDirezioni,
    &cmd::MuoviInAlto,
    &cmd::MuoviInBasso,
    &cmd::MuoviADestra,
    &cmd::MuoviASinistra,
    &cmd::CambiaColoreDelCorpoDelPersonaggio,
    &cmd::CambiaColoreDegliOcchiDelPersonaggio,
    // 392-426, objects, instances and elements.
    &cmd::CreaUnOggetto,
    &cmd::CreaUnEsemplare,
    &cmd::ModificaUnElemento,
    &cmd::OttieniRisultatoControlloCollisioneTra,
    &cmd::OttieniRisultatoControlloSeEsistonoEsemplariDi,
    &cmd::DistruggiUnEsemplare,
    &cmd::DistruggiTuttiGliEsemplariDi,
    &cmd::OttieniNomeDellEsemplarePiuVicinoA,
    &cmd::OttieniNomeDellEsemplarePiuLontanoDa,
    &cmd::OttieniNumeroEsemplariEsistentiDi,
    &cmd::OttieniNumeroTotaleDiEsemplariEsistenti,
    &cmd::OttieniRisultatoControlloSeElementoEStatoCliccato,
    &cmd::OttieniRisultatoControlloSeElementoECliccato,
    &cmd::OttieniRisultatoControlloSeIlMouseEEntratoInQuestoElemento,
    &cmd::OttieniRisultatoControlloSeIlMouseEUscitoDaQuestoElemento,
    &cmd::OttieniRisultatoControlloSeElementoHaToccatoIlBordoDellaFinestra,
    &cmd::OttieniRisultatoControlloSeElementoEUscitoDallaFinestra,
    &cmd::TrasportaElementoAlLatoOppostoQuandoEsceDallaFinestra,
    &cmd::MuoviUnElementoVersoUnPunto,
    &cmd::DistruggiElementiCheSiTrovanoInQuestoPunto,
    &cmd::OttieniRisultatoControlloSeCiSonoElementiInQuestoPunto,
    &cmd::OttieniDistanzaTraDueElementi,
    &cmd::DistruggiQuestiElementiQuandoCollidonoTraLoro,
    &cmd::FaiParlareUnElemento,
    &cmd::FaiPensareUnElemento,
    &cmd::TimbraConQuestoElemento,
    &cmd::CancellaTimbri,
    &cmd::DistruggiElementoQuandoCollideCon,
    &cmd::DistruggiElementoQuandoQuestaSuaVariabileLocaleEquivaleA,
    &cmd::DistruggiElementoQuandoEsceDallaFinestra,
    &cmd::DistruggiElementiCheSiTrovanoInQuestAreaRettangolare,
    &cmd::DistruggiElementiCheSiTrovanoInQuestAreaCircolare,
    &cmd::ModificaElementoQuandoCollideCon,
    &cmd::OttieniUltimoEsemplareCliccato,
    &cmd::ImpostaElementoTrascinabile,
    // 427-432, paths.
    &cmd::OttieniUnPercorso,
    &cmd::AssegnaUnPercorsoDaSeguireAUnElemento,
    &cmd::FermaMovimentoDiUnElemento,
    &cmd::OttieniRisultatoControlloSeQuestoElementoEArrivatoAllaFineDelPercorsoAssegnato,
    &cmd::OttieniVelocitaPercorrenzaPercorso,
    &cmd::ImpostaVelocitaPercorrenzaPercorso,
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
    &cmd::ScriviSuQuestoFile,
    &cmd::SovrascriviSuQuestoFile,
    &cmd::ScriviSuQuestoFile,
    &cmd::ScriviUnaNuovaLineaSuQuestoFile,
    &cmd::OttieniTestoDaQuestoFile,
    &cmd::OttieniUnaRigaDiTestoDaQuestoFile,
    // 447-455, interface widgets.
    &cmd::CreaCasellaDiSpunta,
    &cmd::CreaInterruttore,
    &cmd::CreaGruppoDiOpzioni,
    &cmd::CreaCasellaDiTestoMultilinea,
    &cmd::CreaCasellaDiTesto,
    &cmd::ImpostaTestoInUnaCasellaDiTesto,
    &cmd::CreaBarraDiControlloVerticale,
    &cmd::CreaBarraDiControlloOrizzontale,
    &cmd::DistruggiInterfaccia,
    // 456-457, ciphers.
    &cmd::OttieniTestoCifrato,
    &cmd::OttieniTestoDecifrato,
    // 458-463, Arduino. The family runs none of the three phrases in
    // between: they are words the table joins, and no command.
    &cmd::InviaTestoAdArduino,
    "elimina connessione con Arduino",
    "elimina tutte le connessioni con Arduino",
    "ottieni risultato controllo se Arduino è connesso",
    &cmd::OttieniTestoDaArduino,
    &cmd::OttieniConnessioneConArduino,
    // 464-472, particles and special effects.
    &cmd::DisegnaEffettoSpecialeAnimatoPredefinito,
    &cmd::AttivaGeneratoreDiParticelleSoloPerUnIstante,
    &cmd::AttivaGeneratoreDiParticelle,
    &cmd::DisegnaDirettamenteDelleParticelle,
    &cmd::OttieniGeneratoreDiParticelle,
    &cmd::OttieniParticella,
    &cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneCreato,
    &cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneDistrutto,
    &cmd::DisegnaEffettoSpecialeSuUnElemento,
    // 473-475, clipboard.
    &cmd::OttieniRisultatoControlloSeCETestoNegliAppunti,
    &cmd::OttieniTestoDagliAppunti,
    &cmd::CopiaNegliAppunti,
    // 476-476, external functions.
    &cmd::ImportaFunzioneEsterna,
    // 477, the message dialog: no entry before it joins the phrase.
    &cmd::MostraMessaggio,
    // 478-479, the sound commands that stop voices.
    &cmd::InterrompiSuono,
    &cmd::InterrompiTuttiISuoni,
};
static_assert(std::size(kKeywords) == 480);
// The labels end where the first phrase, a row's place, begins.
static_assert(kKeywords[kTokFirstPhrase - 1].text && !kKeywords[kTokFirstPhrase].text);

using KeywordTable = std::array<const char*, std::size(kKeywords)>;

// The table with every row's entry in its place. A handle no row takes is a
// fault of the tables: the program stops at its first tokenization rather
// than join the wrong words.
const KeywordTable& Keywords() {
    static const KeywordTable kTable = [] {
        KeywordTable table;
        static std::deque<std::string> entries;  // a deque keeps every entry where it was made
        for (size_t k = 0; k < table.size(); ++k)
            table[k] = kKeywords[k].text
                           ? kKeywords[k].text
                           : entries.emplace_back(Command_Entry(Command_Of(*kKeywords[k].command))).c_str();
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

const CommandRow* Tokenizer_KeywordRow(size_t place) {
    if (place >= std::size(kKeywords) || !kKeywords[place].command) return nullptr;
    return &Command_Of(*kKeywords[place].command);
}

bool Tokenizer_UsesParticles(const std::string& message) {
    return Tok_Count(cmd::OttieniParticella.words, message) >= 1 ||
           Tok_Count(cmd::OttieniGeneratoreDiParticelle.words, message) >= 1;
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
    for (const CommandName& reading : {cmd::OttieniValoreVolumeDi, cmd::OttieniValoreIntonazioneDi}) {
        const CommandRow& row = Command_Of(reading);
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
