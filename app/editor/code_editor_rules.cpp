// The keyword rules of the syntax colouring, steps 20 to 801, in the order
// they run. Each rule replaces every occurrence of its search text (scanning
// from the left, never searching again what it put in), so the order is part
// of the behaviour: a phrase that an earlier rule wrapped no longer matches a
// later rule that searches for it bare, which is why many search texts hold
// the markup of an earlier rule and rebuild the whole phrase as one span.
//
// Simple(step, colour, phrase) wraps every occurrence of the phrase in one
// span of its colour: "[$=" colour "]" phrase "[$=0]". Full(step, search,
// replacement) gives both texts. Texts are byte for byte what the editor
// matches: case, accents and blanks count (steps 154 and 155 hold two blanks
// between "mese" and "attuale"; steps 211 and 212 write "quest'area" with the
// ASCII apostrophe).
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/editor/code_editor.h"
#include "app/interpreter/command_rows.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

// The colour numbers hold red in the low byte, green in the next and blue in the third, so 255 is
// full red. They reach the markup as decimal digits, and the rules given in full spell the same
// digits out in their texts. A number changed here alone would leave those rules searching for
// tags that no earlier step writes any more: step 255, for one, looks for "[$=16711680]verde[$=0]
// scuro".
constexpr int kRed = 255;           // command phrases, function names, "-->"
// 0xFF00FF, red and blue together. A few full rules end with this tag instead of "[$=0]" because
// the blank after their word already belongs to the next magenta span. " non del x" is "
// non[$=16711935] del [$=0]x" after step 22, and step 28 makes it "[$=16711935] non[$=16711935]
// del [$=0]x", so the tag that opens " del " is put back.
constexpr int kMagenta = 16711935;  // connectives, definitions, block symbols
// 0xFF0000, blue alone. Longer constants are rebuilt around a shorter one that already has this
// tag: "blu ardesia" is "[$=16711680]blu[$=0] ardesia" after step 256, and step 257 moves the
// closing tag behind the second word.
constexpr int kBlue = 16711680;     // constants, conditions, section words
// 121 * 256 + 216, so red 216, green 121 and no blue. Steps 372 to 374 put this tag round X, Y and
// Z inside longer words too, which is why "POSIZIONE" reaches step 611 as
// "POSI[$=31192]Z[$=0]IONE" and is put together again there.
constexpr int kOrange = 31192;      // argument labels
// Red and green both at 255: 255 * 256 + 255. Only the row that Debug makes uses it.
constexpr int kYellow = 65535;      // the first tag in front of "debug"

// A row takes one of four forms, which `Add` tells apart in this order: a command with `again`, a
// command alone, a colour other than 0, and a rule given in full. The helpers below fill the
// fields by position, so a field moved or inserted here shifts what they set.
struct CeRow {
    // The number decides when the rule runs, not the row's place in its table, because the rows
    // are sorted by it. It has to be unique across all three tables; a second use ends the program
    // when the rules are first built.
    int step;
    int colour;  // a simple rule's colour; 0 for a rule given in full
    // Empty in a command's row, where the search text comes from the command itself. The view does
    // not own its text, so a row has to be given a string that lives as long as the program, such
    // as a literal.
    std::string_view find;
    // Read only when `colour` is 0 and there is no command. A simple row leaves it empty and gets
    // its replacement when the rows are expanded.
    std::string_view replace;
    // Adds the second tag between the colour tag and the word. It also keeps the row out of the
    // lookup in `MarkedIn`, which rebuilds spans that have a single opening tag.
    bool debug = false;
    // A command's step: the rule its row makes (command_rows.h), by its
    // form; `again`, the later step that makes the words one red span once
    // more, over what the steps before it left.
    const CommandName* command = nullptr;
    // Has an effect only together with `command`. Such a row takes its words from the command and
    // ignores the form named there, so the same command can have an ordinary step first and a
    // repairing step later.
    bool again = false;
};

// The colour must not be 0, since 0 marks a rule given in full: the phrase would then be replaced
// by the empty text instead of being wrapped. Blanks at the ends of the phrase are part of the
// match and end up inside the span.
constexpr CeRow Simple(int step, int colour, std::string_view phrase) {
    return {step, colour, phrase, {}};
}
// The search text has to be exactly what the steps before this one leave, tags included. When an
// earlier rule is added, moved or recoloured, the full rules after it that hold its markup need to
// be checked against the new text.
constexpr CeRow Full(int step, std::string_view find, std::string_view replace) {
    return {step, 0, find, replace};
}
// Keeps the address of the handle, so it has to be an object that outlives the table and not a
// temporary. The command's row is not read here but when the rules are expanded, so building the
// table does not depend on the command rows being ready.
constexpr CeRow Command(int step, const CommandName& command) {
    return {step, 0, {}, {}, false, &command};
}
// Meant for a step after the command's own, when the steps between have put tags inside or around
// the words again. The search text cannot be written down here, as it depends on all the steps
// with a lower number.
constexpr CeRow CommandAgain(int step, const CommandName& command) {
    return {step, 0, {}, {}, false, &command, true};
}
// Every "debug" gets a yellow tag and a mark tag in front of it; the mark's
// body is no colour number and is left to the renderer.
constexpr CeRow Debug(int step) {
    // "debug" becomes "[$=65535][$=mark(c_red, 0.5)]debug[$=0]". The step has to stay behind step
    // 741, which wraps every "." in magenta: run earlier, the dot of "0.5" would be wrapped too
    // and the mark tag broken apart.
    return {step, kYellow, "debug", {}, true};
}

// Connectives, "sé stesso" and "intero", and the command phrases; the last
// one is the argument arrow. A command written as a language row
// (command_rows.h) is named at its step by its handle, and its rule made
// from its row.
const CeRow kConnectivesAndCommands[] = {
    Simple(20, kMagenta, " se "),
    Simple(21, kBlue, "sé stesso"),
    Simple(22, kMagenta, " del "),
    Simple(23, kMagenta, " della "),
    Simple(24, kMagenta, " dello "),
    Simple(25, kMagenta, " dell'"),
    Full(26, "[$=0]non ", "[$=16711935]non [$=0]"),
    Simple(27, kMagenta, " non "),
    Full(28, " non[$=16711935] ", "[$=16711935] non[$=16711935] "),
    Full(29, " esegue al suo interno questo codice",
         "[$=16711935] esegue al suo interno questo codice[$=16711935]"),
    Simple(30, kMagenta, "definisci funzione"),
    Simple(31, kMagenta, "suggerimento"),
    Simple(32, kMagenta, "argomenti"),
    Simple(33, kMagenta, "con questa funzione ottieni"),
    Simple(34, kMagenta, "includi"),
    Command(35, cmd::DisegnaCerchio),
    Command(36, cmd::DisegnaEllisse),
    Command(37, cmd::DisegnaRettangolo),
    Command(38, cmd::DisegnaCerchioMulticolore),
    Command(39, cmd::DisegnaEllisseMulticolore),
    Command(40, cmd::DisegnaRettangoloMulticolore),
    Command(41, cmd::DisegnaTabella),
    Command(42, cmd::DisegnaImmagine),
    Command(43, cmd::DisegnaFotogramma),
    Command(44, cmd::DisegnaLinea),
    Command(45, cmd::DisegnaLineaMulticolore),
    Command(46, cmd::DisegnaPunto),
    Command(47, cmd::DisegnaPoligonoRegolare),
    Command(48, cmd::DisegnaSettoreCircolare),
    Command(49, cmd::DisegnaSettoreCircolareMulticolore),
    Command(50, cmd::DisegnaArco),
    Command(51, cmd::DisegnaPoligonoRegolareMulticolore),
    Command(52, cmd::DisegnaTesto),
    Command(53, cmd::DisegnaTestoMulticolore),
    Command(54, cmd::DisegnaTriangolo),
    Command(55, cmd::DisegnaTriangoloMulticolore),
    Command(56, cmd::DisegnaRighelli),
    Command(57, cmd::DisegnaGoniometro),
    Command(58, cmd::OttieniImmagine),
    Command(59, cmd::EliminaImmagine),
    Command(60, cmd::OttieniNumeroDaTesto),
    Simple(61, kRed, "ottieni testo combinato"),
    Command(62, cmd::OttieniLunghezzaTesto),
    Command(63, cmd::OttieniTestoConParolaSostituita),
    Command(64, cmd::OttieniTestoConParolaSostituitaSoloLaPrimaVolta),
    Command(65, cmd::OttieniStileTesto),
    // A second spelling of the random choice's colouring, whose row takes
    // step 756.
    Full(66, "ottieni uno a caso[$=16711935] di [$=0]questi valori",
         "[$=255]ottieni uno a caso di questi valori[$=0]"),
    Command(67, cmd::OttieniUnValoreCompresoTraQuesti),
    Simple(68, kBlue, "intero"),
    Command(69, cmd::OttieniUnValoreInteroCompresoTraQuesti),
    Command(70, cmd::AttivaCasualitaDiversaPerOgniAvvio),
    Command(71, cmd::OttieniLaNegazioneDi),
    Command(72, cmd::OttieniLArrotondamentoPerDifettoDi),
    Command(73, cmd::OttieniLArrotondamentoPerEccessoDi),
    Command(74, cmd::OttieniIlValoreInteroDi),
    Command(75, cmd::OttieniIlValoreDecimaleDi),
    Command(76, cmd::OttieniIlValoreAssolutoDi),
    Command(77, cmd::OttieniIlSegnoDi),
    Command(78, cmd::OttieniIlMassimoTra),
    Command(79, cmd::OttieniIlMinimoTra),
    Command(80, cmd::OttieniLaMediaTra),
    Command(81, cmd::OttieniIlValorePiuVicinoAllaMediaTra),
    Command(82, cmd::OttieniLInterpolazioneLineareTra),
    Command(83, cmd::OttieniIlValoreLimitatoDellaVariabileTra),
    Command(84, cmd::OttieniLaFunzioneEsponenzialeDi),
    Full(85, "ottieni il logaritmo naturale di", "[$=255]ottieni il logaritmo naturale [$=16711935]di[$=0]"),
    // The logarithms in base found where a "se " was coloured inside "base";
    // their rows take steps 792 to 794.
    Full(86, "ottieni il logaritmo in ba[$=16711935]se [$=0]2 di",
         "[$=255]ottieni il logaritmo in base 2 di[$=0]"),
    Full(87, "ottieni il logaritmo in ba[$=16711935]se [$=0]10 di",
         "[$=255]ottieni il logaritmo in base 10 di[$=0]"),
    Full(88, "ottieni il logaritmo in ba[$=16711935]se [$=0]n di",
         "[$=255]ottieni il logaritmo in base n di[$=0]"),
    Command(89, cmd::OttieniLaPotenzaDi),
    Command(90, cmd::OttieniIlQuadratroDi),
    Command(91, cmd::OttieniLaRadiceQuadrataDi),
    Command(92, cmd::OttieniIlSenoDi),
    Command(93, cmd::OttieniIlCosenoDi),
    Command(94, cmd::OttieniLaTangenteDi),
    Command(95, cmd::OttieniLArcosenoDi),
    Command(96, cmd::OttieniLArcocosenoDi),
    Command(97, cmd::OttieniLArcotangenteDi),
    Command(98, cmd::OttieniLArcotangente2Di),
    Command(99, cmd::OttieniIlValoreConvertitoDaRadiantiAGradiDi),
    Command(100, cmd::OttieniIlValoreConvertitoDaGradiARadiantiDi),
    Command(101, cmd::OttieniLaComponenteXDelVettoreDatoAngoloELunghezza),
    Command(102, cmd::OttieniLaComponenteYDelVettoreDatoAngoloELunghezza),
    Command(103, cmd::OttieniDistanzaTraDuePunti),
    Command(104, cmd::OttieniDirezioneTraDuePunti),
    Simple(105, kRed, "ottieni prodotto scalare di"),
    Simple(106, kRed, "ottieni ottieni prodotto scalare normalizzato di"),
    Command(107, cmd::OttieniDifferenzaAngolareTra),
    Command(108, cmd::OttieniPotenzaModulareDi),
    Command(109, cmd::OttieniRisultatoEspressioneDaTesto),
    Command(110, cmd::CreaTastoVirtuale),
    Command(111, cmd::DistruggiTastoVirtuale),
    Command(112, cmd::OttieniStatoTastoVirtuale),
    // The key class's phrase found where its "se " was the line's leading
    // one, coloured on its own; its row takes step 776.
    Full(113, "crea clas[$=16711935]se [$=0]di tasti", "[$=255]crea class[$=255]e d[$=255]i tasti[$=0]"),
    Command(114, cmd::OttieniColoreRgb),
    Command(115, cmd::OttieniColoreHsv),
    Command(116, cmd::OttieniMiscelaColoriDa),
    Command(117, cmd::OttieniDifferenzaColori),
    Command(118, cmd::Suona),
    Command(119, cmd::OttieniSuono),
    Command(120, cmd::SuonaMelodia),
    Command(121, cmd::OttieniVolumeMicrofono),
    Command(122, cmd::OttieniVolumePrincipale),
    Command(123, cmd::ImpostaVolumePrincipale),
    Command(124, cmd::InterrompiTuttiISuoni),
    Command(125, cmd::SuonaAudioDinamico),
    Command(126, cmd::ModificaAudioDinamico),
    Command(127, cmd::OttieniRisultatoControlloSeStaSuonando),
    Command(128, cmd::MettiInPausaQuestoSuono),
    Command(129, cmd::RiprendiASuonareQuestoSuono),
    Command(130, cmd::OttieniRisultatoControlloSeQuestoSuonoEInPausa),
    Command(131, cmd::FermaQuestoSuono),
    Command(132, cmd::OttieniPosizioneAttualeTracciaDelSuono),
    Command(133, cmd::OttieniLunghezzaTracciaDelSuono),
    Command(134, cmd::ModificaPosizioneAscoltatore),
    Command(135, cmd::ImpostaGriglia),
    Command(136, cmd::SalvaSchermata),
    Command(137, cmd::EsciDalProgramma),
    Command(138, cmd::RiavviaIlProgramma),
    Command(139, cmd::ImpostaPausa),
    Command(140, cmd::CreaTabella),
    Command(141, cmd::DistruggiTabella),
    Command(142, cmd::ModificaTabella),
    Command(143, cmd::RiempiTabella),
    Command(144, cmd::OttieniDatoDaTabella),
    Command(145, cmd::EsportaTabella),
    Command(146, cmd::ImportaTabella),
    Command(147, cmd::OttieniDataAttuale),
    Command(148, cmd::OttieniDataAttualeComeTesto),
    Command(149, cmd::OttieniSecondoAttuale),
    Command(150, cmd::OttieniMinutoAttuale),
    Command(151, cmd::OttieniOraAttuale),
    Command(152, cmd::OttieniGiornoAttuale),
    Command(153, cmd::OttieniNomeDelGiornoAttuale),
    Full(154, "ottieni me[$=16711935]se [$=0] attuale", "[$=255]ottieni mese  attuale[$=0]"),
    Full(155, "ottieni nome[$=16711935] del [$=0]me[$=16711935]se [$=0] attuale",
         "[$=255]ottieni nome del mese  attuale[$=0]"),
    Command(156, cmd::OttieniAnnoAttuale),
    Command(157, cmd::OttieniUnaData),
    Full(158, "ottieni risultato controllo [$=16711935]se [$=0]la data è oggi",
         "[$=255]ottieni risultato controllo se la data è oggi[$=0]"),
    Command(159, cmd::OttieniRisultatoConfrontoDate),
    Simple(160, kRed, "ottieni risultato differenza tra due date"),
    Command(161, cmd::OttieniElementoDaQuestaData),
    Command(162, cmd::CreaUnOggetto),
    Command(163, cmd::CreaUnEsemplare),
    Command(164, cmd::ModificaUnElemento),
    Command(165, cmd::OttieniRisultatoControlloCollisioneTra),
    Command(166, cmd::OttieniRisultatoControlloSeEsistonoEsemplariDi),
    Command(167, cmd::DistruggiUnEsemplare),
    Command(168, cmd::DistruggiTuttiGliEsemplariDi),
    Command(169, cmd::OttieniNomeDellEsemplarePiuVicinoA),
    Command(170, cmd::OttieniNomeDellEsemplarePiuLontanoDa),
    Command(171, cmd::OttieniNumeroEsemplariEsistentiDi),
    Command(172, cmd::OttieniNumeroTotaleDiEsemplariEsistenti),
    Command(173, cmd::OttieniRisultatoControlloSeElementoEStatoCliccato),
    Command(174, cmd::OttieniRisultatoControlloSeElementoECliccato),
    Command(175, cmd::OttieniRisultatoControlloSeIlMouseEEntratoInQuestoElemento),
    Command(176, cmd::OttieniRisultatoControlloSeIlMouseEUscitoDaQuestoElemento),
    Command(177, cmd::OttieniRisultatoControlloSeElementoHaToccatoIlBordoDellaFinestra),
    Command(178, cmd::OttieniRisultatoControlloSeElementoEUscitoDallaFinestra),
    Command(179, cmd::TrasportaElementoAlLatoOppostoQuandoEsceDallaFinestra),
    Command(180, cmd::MuoviUnElementoVersoUnPunto),
    Command(181, cmd::DistruggiElementiCheSiTrovanoInQuestoPunto),
    Command(182, cmd::OttieniRisultatoControlloSeCiSonoElementiInQuestoPunto),
    Command(183, cmd::OttieniDistanzaTraDueElementi),
    Command(184, cmd::DisegnaEffettoSpecialeSuUnElemento),
    Command(185, cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneCreato),
    Command(186, cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneDistrutto),
    Command(187, cmd::DisegnaPixelArt),
    Command(188, cmd::OttieniUnPercorso),
    Command(189, cmd::AssegnaUnPercorsoDaSeguireAUnElemento),
    Simple(190, kRed, "ferma movimento di un elemento"),
    Full(191,
         "ottieni risultato controllo [$=16711935]se [$=0]questo elemento è arrivato alla fine[$=16711935] "
         "del [$=0]percorso assegnato",
         "[$=255]ottieni risultato controllo se questo elemento è arrivato alla fine del percorso "
         "assegnato[$=0]"),
    Command(192, cmd::OttieniVelocitaPercorrenzaPercorso),
    Command(193, cmd::ImpostaVelocitaPercorrenzaPercorso),
    Command(194, cmd::OttieniTestoCifrato),
    Command(195, cmd::OttieniTestoDecifrato),
    Command(196, cmd::InviaTestoAdArduino),
    Simple(197, kRed, "elimina connessione con Arduino"),
    Simple(198, kRed, "elimina tutte le connessioni con Arduino"),
    Full(199, "ottieni risultato controllo[$=16711935] se [$=0]Arduino è connesso",
         "[$=255]ottieni risultato controllo se Arduino è connesso[$=0]"),
    Command(200, cmd::OttieniTestoDaArduino),
    Command(201, cmd::OttieniConnessioneConArduino),
    Command(202, cmd::DisegnaEffettoSpecialeAnimatoPredefinito),
    Command(203, cmd::DisegnaDirettamenteDelleParticelle),
    Simple(204, kRed, "ottieni generatore di particelle"),
    Command(205, cmd::OttieniParticella),
    Command(206, cmd::CreaGifAnimata),
    Command(207, cmd::ImpostaSchermoIntero),
    Command(208, cmd::DistruggiElementoQuandoCollideCon),
    Command(209, cmd::DistruggiElementoQuandoQuestaSuaVariabileLocaleEquivaleA),
    Command(210, cmd::DistruggiElementoQuandoEsceDallaFinestra),
    Command(211, cmd::DistruggiElementiCheSiTrovanoInQuestAreaRettangolare),
    Command(212, cmd::DistruggiElementiCheSiTrovanoInQuestAreaCircolare),
    Command(213, cmd::ModificaElementoQuandoCollideCon),
    Command(214, cmd::FaiParlareUnElemento),
    Command(215, cmd::FaiPensareUnElemento),
    Command(216, cmd::OttieniUltimoEsemplareCliccato),
    Command(217, cmd::TimbraConQuestoElemento),
    Command(218, cmd::CancellaTimbri),
    Command(219, cmd::ImpostaElementoTrascinabile),
    Command(220, cmd::OttieniTestoMaiuscolo),
    Command(221, cmd::OttieniTestoMinuscolo),
    Command(222, cmd::OttieniTestoConInseritoAltroTestoAUnaDeterminataPosizione),
    Command(223, cmd::OttieniPosizioneParola),
    Command(224, cmd::OttieniRisultatoControlloSeCETestoNegliAppunti),
    Command(225, cmd::OttieniTestoDagliAppunti),
    Command(226, cmd::CopiaNegliAppunti),
    Command(227, cmd::ImportaFunzioneEsterna),
    Simple(228, kRed, "abbrevia"),
    Simple(229, kRed, "definisci costante"),
    Simple(230, kRed, "-->"),
};

// Constants and conditions: keys, the mouse, truth values, colours,
// comparisons, fractions, notes, sounds, fonts, timers; then the capitals X,
// Y and Z wrapped everywhere (steps 372-374), which later rules rebuild.
const CeRow kConstantsAndConditions[] = {
    Simple(231, kBlue, "tasto freccia destra è premuto"),
    Simple(232, kBlue, "tasto freccia sinistra è premuto"),
    Simple(233, kBlue, "tasto freccia giu è premuto"),
    Simple(234, kBlue, "tasto freccia giù è premuto"),
    Simple(235, kBlue, "tasto freccia su è premuto"),
    Simple(236, kBlue, "vero"),
    Simple(237, kBlue, "falso"),
    Full(238, "x[$=16711935] del [$=0]mouse", "[$=16711680]x del mouse[$=0]"),
    Full(239, "y[$=16711935] del [$=0]mouse", "[$=16711680]y del mouse[$=0]"),
    Full(240, "x[$=16711935] del [$=0]mou[$=16711935]se [$=0]", "[$=16711680]x del mouse[$=0] "),
    Full(241, "y[$=16711935] del [$=0]mou[$=16711935]se [$=0]", "[$=16711680]y del mouse[$=0] "),
    Full(242, "x del mou[$=16711935]se [$=0]", "[$=16711680]x del mouse[$=0] "),
    Full(243, "y del mou[$=16711935]se [$=0]", "[$=16711680]y del mouse[$=0] "),
    Simple(244, kBlue, "larghezza finestra"),
    Simple(245, kBlue, "altezza finestra"),
    Simple(246, kBlue, "colore sfondo"),
    Simple(247, kBlue, "nome finestra"),
    Simple(248, kBlue, "ripetizione"),
    Simple(249, kBlue, "x casuale"),
    Simple(250, kBlue, "y casuale"),
    Simple(251, kBlue, "angolo casuale"),
    Simple(252, kBlue, "colore casuale"),
    Simple(253, kBlue, "rosso"),
    Simple(254, kBlue, "verde"),
    Full(255, "[$=16711680]verde[$=0] scuro", "[$=16711680]verde scuro[$=0]"),
    Simple(256, kBlue, "blu"),
    Full(257, "[$=16711680]blu[$=0] ardesia", "[$=16711680]blu ardesia[$=0]"),
    Simple(258, kBlue, "bianco"),
    Simple(259, kBlue, "nero"),
    Simple(260, kBlue, "grigio"),
    Full(261, "[$=16711680]grigio[$=0] chiaro", "[$=16711680]grigio chiaro[$=0]"),
    Full(262, "[$=16711680]grigio[$=0] scuro", "[$=16711680]grigio scuro[$=0]"),
    Simple(263, kBlue, "giallo"),
    Simple(264, kBlue, "arancione"),
    Simple(265, kBlue, "ciano"),
    Simple(266, kBlue, "magenta"),
    Full(267, "[$=16711680]verde[$=0] acqua", "[$=16711680]verde acqua[$=0]"),
    Full(268, "[$=16711680]verde[$=0] oliva", "[$=16711680]verde oliva[$=0]"),
    Simple(269, kBlue, "marrone"),
    Simple(270, kBlue, "argento"),
    Simple(271, kBlue, "oro"),
    Simple(272, kBlue, "bronzo"),
    Simple(273, kBlue, "rosa"),
    Full(274, "[$=16711680]rosa[$=0] vivo", "[$=16711680]rosa vivo[$=0]"),
    Simple(275, kBlue, "azzurro"),
    Simple(276, kBlue, "corallo"),
    Simple(277, kBlue, "viola"),
    Full(278, "[$=16711680]rosso[$=0] vermiglione", "[$=16711680]rosso vermiglione[$=0]"),
    Simple(279, kBlue, "castagno"),
    Full(280, "[$=16711680]castagno[$=0] scuro", "[$=16711680]castagno scuro[$=0]"),
    Simple(281, kBlue, "malva"),
    Simple(282, kBlue, "giada"),
    Simple(283, kBlue, "è uguale a"),
    Simple(284, kBlue, "è minore di"),
    Simple(285, kBlue, "è maggiore di"),
    Simple(286, kBlue, "è diverso da"),
    Simple(287, kBlue, "un mezzo"),
    Simple(288, kBlue, "mezzo"),
    Simple(289, kBlue, "mezza"),
    Simple(290, kBlue, "intera"),
    Simple(291, kBlue, "niente"),
    Simple(292, kBlue, "nullo"),
    Simple(293, kBlue, "Pi greco"),
    Simple(294, kBlue, "sezione aurea"),
    Simple(295, kBlue, "un terzo"),
    Simple(296, kBlue, "un quarto"),
    Simple(297, kBlue, "un quinto"),
    Simple(298, kBlue, "un sesto"),
    Simple(299, kBlue, "un settimo"),
    Simple(300, kBlue, "un ottavo"),
    Simple(301, kBlue, "un nono"),
    Simple(302, kBlue, "un decimo"),
    Simple(303, kBlue, "due terzi"),
    Simple(304, kBlue, "tre quarti"),
    Simple(305, kBlue, "Do"),
    Simple(306, kBlue, "Re"),
    Simple(307, kBlue, "Mi"),
    Simple(308, kBlue, "Fa"),
    Simple(309, kBlue, "Sol"),
    Simple(310, kBlue, "La"),
    Simple(311, kBlue, "Si"),
    Full(312, "[$=16711680]Do[$=0] diesis", "[$=16711680]Do diesis[$=0]"),
    Full(313, "[$=16711680]Re[$=0] bemolle", "[$=16711680]Re bemolle[$=0]"),
    Full(314, "[$=16711680]Re[$=0] diesis", "[$=16711680]Re diesis[$=0]"),
    Full(315, "[$=16711680]Mi[$=0] bemolle", "[$=16711680]Mi bemolle[$=0]"),
    Full(316, "[$=16711680]Fa[$=0] diesis", "[$=16711680]Fa diesis[$=0]"),
    Full(317, "[$=16711680]Sol[$=0] diesis", "[$=16711680]Sol diesis[$=0]"),
    Full(318, "[$=16711680]La[$=0] bemolle", "[$=16711680]La bemolle[$=0]"),
    Full(319, "[$=16711680]La[$=0] diesis", "[$=16711680]La diesis[$=0]"),
    Full(320, "[$=16711680]Si[$=0] bemolle", "[$=16711680]Si bemolle[$=0]"),
    Simple(321, kBlue, "è stato cliccato"),
    Simple(322, kBlue, "è cliccato"),
    Simple(323, kBlue, "non è cliccato"),
    Simple(324, kBlue, "al centro"),
    Simple(325, kBlue, "a destra"),
    Simple(326, kBlue, "a sinistra"),
    Simple(327, kBlue, "in alto"),
    Simple(328, kBlue, "in basso"),
    Command(329, cmd::UsaGiocoDelleDirezioni),
    Command(330, cmd::MuoviADestra),
    Command(331, cmd::MuoviASinistra),
    Command(332, cmd::MuoviInAlto),
    Command(333, cmd::MuoviInBasso),
    Command(334, cmd::CambiaColoreDelCorpoDelPersonaggio),
    Command(335, cmd::CambiaColoreDegliOcchiDelPersonaggio),
    Simple(336, kBlue, "suono beep1"),
    Simple(337, kBlue, "suono beep2"),
    Simple(338, kBlue, "suono beep3"),
    Simple(339, kBlue, "suono miao"),
    Simple(340, kBlue, "suono bau"),
    Simple(341, kBlue, "suono quack"),
    Simple(342, kBlue, "suono beee"),
    Simple(343, kBlue, "suono squit"),
    Simple(344, kBlue, "suono muu"),
    Simple(345, kBlue, "suono huahah"),
    Simple(346, kBlue, "suono hiii"),
    Simple(347, kBlue, "suono hiho"),
    Simple(348, kBlue, "suono driiin"),
    Simple(349, kBlue, "suono errore"),
    Simple(350, kBlue, "suono ok"),
    Simple(351, kBlue, "suono nota piano"),
    Simple(352, kBlue, "Arial"),
    Simple(353, kBlue, "global.font"),
    Simple(354, kBlue, "Verdana"),
    Simple(355, kBlue, "Times _new Roman"),
    Simple(356, kBlue, "Tahoma"),
    Simple(357, kBlue, "Comic Sans"),
    Simple(358, kBlue, "Brush Script"),
    Simple(359, kBlue, "Old English Text"),
    Simple(360, kBlue, "Chiller"),
    Simple(361, kBlue, "Stencil"),
    Simple(362, kBlue, "Gigi"),
    Simple(363, kBlue, "Bauhaus 93"),
    Simple(364, kBlue, "timer 1"),
    Simple(365, kBlue, "timer 2"),
    Simple(366, kBlue, "timer 3"),
    Simple(367, kBlue, "timer 4"),
    Simple(368, kBlue, "timer 5"),
    Simple(369, kBlue, "timer 6"),
    Simple(370, kBlue, "timer 7"),
    Simple(371, kBlue, "timer 8"),
    Simple(372, kOrange, "X"),
    Simple(373, kOrange, "Y"),
    Simple(374, kOrange, "Z"),
    Full(375, "rotella[$=16711935] del [$=0]mouse in su", "[$=16711680]rotella del mouse in su[$=0]"),
    Full(376, "rotella[$=16711935] del [$=0]mouse in giu", "[$=16711680]rotella del mouse in giu[$=0]"),
    Full(377, "rotella[$=16711935] del [$=0]mouse in giù", "[$=16711680]rotella del mouse in giù[$=0]"),
    Simple(378, kBlue, "tasto invio è premuto"),
    Simple(379, kBlue, "tasto barra spaziatrice è premuto"),
    Simple(380, kBlue, "tasto ctrl è premuto"),
    Simple(381, kBlue, "tasto alt è premuto"),
    Simple(382, kBlue, "tasto freccia su è premuto"),
    Simple(383, kBlue, "tasto freccia giu è premuto"),
    Simple(384, kBlue, "tasto freccia giù è premuto"),
    Full(385, "tasto frecci[$=16711680]a destra[$=0] è premuto",
         "[$=16711680]tasto freccia destra è premuto[$=0]"),
    Full(386, "tasto frecci[$=16711680]a sinistra[$=0] è premuto",
         "[$=16711680]tasto freccia sinistra è premuto[$=0]"),
    Simple(387, kBlue, "tasto 1 è premuto"),
    Simple(388, kBlue, "tasto 2 è premuto"),
    Simple(389, kBlue, "tasto 3 è premuto"),
    Simple(390, kBlue, "tasto 4 è premuto"),
    Simple(391, kBlue, "tasto 5 è premuto"),
    Simple(392, kBlue, "tasto 6 è premuto"),
    Simple(393, kBlue, "tasto 7 è premuto"),
    Simple(394, kBlue, "tasto 8 è premuto"),
    Simple(395, kBlue, "tasto 9 è premuto"),
    Simple(396, kBlue, "tasto 0 è premuto"),
    Simple(397, kBlue, "tasto Q è premuto"),
    Simple(398, kBlue, "tasto W è premuto"),
    Simple(399, kBlue, "tasto E è premuto"),
    Simple(400, kBlue, "tasto R è premuto"),
    Simple(401, kBlue, "tasto T è premuto"),
    Full(402, "tasto [$=31192]Y[$=0] è premuto", "[$=16711680]tasto Y è premuto[$=0]"),
    Simple(403, kBlue, "tasto U è premuto"),
    Simple(404, kBlue, "tasto I è premuto"),
    Simple(405, kBlue, "tasto O è premuto"),
    Simple(406, kBlue, "tasto P è premuto"),
    Simple(407, kBlue, "tasto A è premuto"),
    Simple(408, kBlue, "tasto S è premuto"),
    Simple(409, kBlue, "tasto D è premuto"),
    Simple(410, kBlue, "tasto F è premuto"),
    Simple(411, kBlue, "tasto G è premuto"),
    Simple(412, kBlue, "tasto H è premuto"),
    Simple(413, kBlue, "tasto J è premuto"),
    Simple(414, kBlue, "tasto K è premuto"),
    Simple(415, kBlue, "tasto L è premuto"),
    Full(416, "tasto [$=31192]Z[$=0] è premuto", "[$=16711680]tasto Z è premuto[$=0]"),
    Full(417, "tasto [$=31192]X[$=0] è premuto", "[$=16711680]tasto X è premuto[$=0]"),
    Simple(418, kBlue, "tasto C è premuto"),
    Simple(419, kBlue, "tasto V è premuto"),
    Simple(420, kBlue, "tasto B è premuto"),
    Simple(421, kBlue, "tasto N è premuto"),
    Simple(422, kBlue, "tasto M è premuto"),
    Full(423, "tasto sinistro[$=16711935] del [$=0]mouse è premuto",
         "[$=16711680]tasto sinistro del mouse è premuto[$=0]"),
    Full(424, "tasto destro[$=16711935] del [$=0]mouse è premuto",
         "[$=16711680]tasto destro del mouse è premuto[$=0]"),
    Full(425, "tasto centrale[$=16711935] del [$=0]mouse è premuto",
         "[$=16711680]tasto centrale del mouse è premuto[$=0]"),
    Simple(426, kBlue, "tasto invio è stato premuto"),
    Simple(427, kBlue, "tasto barra spaziatrice è stato premuto"),
    Simple(428, kBlue, "tasto ctrl è stato premuto"),
    Simple(429, kBlue, "tasto alt è stato premuto"),
    Simple(430, kBlue, "tasto freccia su è stato premuto"),
    Simple(431, kBlue, "tasto freccia giu è stato premuto"),
    Simple(432, kBlue, "tasto freccia giù è stato premuto"),
    Full(433, "tasto frecci[$=16711680]a destra[$=0] è stato premuto",
         "[$=16711680]tasto freccia destra è stato premuto[$=0]"),
    Full(434, "tasto frecci[$=16711680]a sinistra[$=0] è stato premuto",
         "[$=16711680]tasto freccia sinistra è stato premuto[$=0]"),
    Simple(435, kBlue, "tasto 1 è stato premuto"),
    Simple(436, kBlue, "tasto 2 è stato premuto"),
    Simple(437, kBlue, "tasto 3 è stato premuto"),
    Simple(438, kBlue, "tasto 4 è stato premuto"),
    Simple(439, kBlue, "tasto 5 è stato premuto"),
    Simple(440, kBlue, "tasto 6 è stato premuto"),
    Simple(441, kBlue, "tasto 7 è stato premuto"),
    Simple(442, kBlue, "tasto 8 è stato premuto"),
    Simple(443, kBlue, "tasto 9 è stato premuto"),
    Simple(444, kBlue, "tasto 0 è stato premuto"),
    Simple(445, kBlue, "tasto Q è stato premuto"),
    Simple(446, kBlue, "tasto W è stato premuto"),
    Simple(447, kBlue, "tasto E è stato premuto"),
    Simple(448, kBlue, "tasto R è stato premuto"),
    Simple(449, kBlue, "tasto T è stato premuto"),
    Full(450, "tasto [$=31192]Y[$=0] è stato premuto", "[$=16711680]tasto Y è stato premuto[$=0]"),
    Simple(451, kBlue, "tasto U è stato premuto"),
    Simple(452, kBlue, "tasto I è stato premuto"),
    Simple(453, kBlue, "tasto O è stato premuto"),
    Simple(454, kBlue, "tasto P è stato premuto"),
    Simple(455, kBlue, "tasto A è stato premuto"),
    Simple(456, kBlue, "tasto S è stato premuto"),
    Simple(457, kBlue, "tasto D è stato premuto"),
    Simple(458, kBlue, "tasto F è stato premuto"),
    Simple(459, kBlue, "tasto G è stato premuto"),
    Simple(460, kBlue, "tasto H è stato premuto"),
    Simple(461, kBlue, "tasto J è stato premuto"),
    Simple(462, kBlue, "tasto K è stato premuto"),
    Simple(463, kBlue, "tasto L è stato premuto"),
    Full(464, "tasto [$=31192]Z[$=0] è stato premuto", "[$=16711680]tasto Z è stato premuto[$=0]"),
    Full(465, "tasto [$=31192]X[$=0] è stato premuto", "[$=16711680]tasto X è stato premuto[$=0]"),
    Simple(466, kBlue, "tasto C è stato premuto"),
    Simple(467, kBlue, "tasto V è stato premuto"),
    Simple(468, kBlue, "tasto B è stato premuto"),
    Simple(469, kBlue, "tasto N è stato premuto"),
    Simple(470, kBlue, "tasto M è stato premuto"),
    Full(471, "tasto sinistro[$=16711935] del [$=0]mouse è stato premuto",
         "[$=16711680]tasto sinistro del mouse è stato premuto[$=0]"),
    Full(472, "tasto destro[$=16711935] del [$=0]mouse è stato premuto",
         "[$=16711680]tasto destro del mouse è stato premuto[$=0]"),
    Full(473, "tasto centrale[$=16711935] del [$=0]mouse è stato premuto",
         "[$=16711680]tasto centrale del mouse è stato premuto[$=0]"),
    Simple(474, kBlue, "tasto invio è stato rilasciato"),
    Simple(475, kBlue, "tasto barra spaziatrice è stato rilasciato"),
    Simple(476, kBlue, "tasto ctrl è stato rilasciato"),
    Simple(477, kBlue, "tasto alt è stato rilasciato"),
    Simple(478, kBlue, "tasto freccia su è stato rilasciato"),
    Simple(479, kBlue, "tasto freccia giu è stato rilasciato"),
    Simple(480, kBlue, "tasto freccia giù è stato rilasciato"),
    Full(481, "tasto frecci[$=16711680]a destra[$=0] è stato rilasciato",
         "[$=16711680]tasto freccia destra è stato rilasciato[$=0]"),
    Full(482, "tasto frecci[$=16711680]a sinistra[$=0] è stato rilasciato",
         "[$=16711680]tasto freccia sinistra è stato rilasciato[$=0]"),
    Simple(483, kBlue, "tasto 1 è stato rilasciato"),
    Simple(484, kBlue, "tasto 2 è stato rilasciato"),
    Simple(485, kBlue, "tasto 3 è stato rilasciato"),
    Simple(486, kBlue, "tasto 4 è stato rilasciato"),
    Simple(487, kBlue, "tasto 5 è stato rilasciato"),
    Simple(488, kBlue, "tasto 6 è stato rilasciato"),
    Simple(489, kBlue, "tasto 7 è stato rilasciato"),
    Simple(490, kBlue, "tasto 8 è stato rilasciato"),
    Simple(491, kBlue, "tasto 9 è stato rilasciato"),
    Simple(492, kBlue, "tasto 0 è stato rilasciato"),
    Simple(493, kBlue, "tasto Q è stato rilasciato"),
    Simple(494, kBlue, "tasto W è stato rilasciato"),
    Simple(495, kBlue, "tasto E è stato rilasciato"),
    Simple(496, kBlue, "tasto R è stato rilasciato"),
    Simple(497, kBlue, "tasto T è stato rilasciato"),
    Full(498, "tasto [$=31192]Y[$=0] è stato rilasciato", "[$=16711680]tasto Y è stato rilasciato[$=0]"),
    Simple(499, kBlue, "tasto U è stato rilasciato"),
    Simple(500, kBlue, "tasto I è stato rilasciato"),
    Simple(501, kBlue, "tasto O è stato rilasciato"),
    Simple(502, kBlue, "tasto P è stato rilasciato"),
    Simple(503, kBlue, "tasto A è stato rilasciato"),
    Simple(504, kBlue, "tasto S è stato rilasciato"),
    Simple(505, kBlue, "tasto D è stato rilasciato"),
    Simple(506, kBlue, "tasto F è stato rilasciato"),
    Simple(507, kBlue, "tasto G è stato rilasciato"),
    Simple(508, kBlue, "tasto H è stato rilasciato"),
    Simple(509, kBlue, "tasto J è stato rilasciato"),
    Simple(510, kBlue, "tasto K è stato rilasciato"),
    Simple(511, kBlue, "tasto L è stato rilasciato"),
    Full(512, "tasto [$=31192]Z[$=0] è stato rilasciato", "[$=16711680]tasto Z è stato rilasciato[$=0]"),
    Full(513, "tasto [$=31192]X[$=0] è stato rilasciato", "[$=16711680]tasto X è stato rilasciato[$=0]"),
    Simple(514, kBlue, "tasto C è stato rilasciato"),
    Simple(515, kBlue, "tasto V è stato rilasciato"),
    Simple(516, kBlue, "tasto B è stato rilasciato"),
    Simple(517, kBlue, "tasto N è stato rilasciato"),
    Simple(518, kBlue, "tasto M è stato rilasciato"),
    Full(519, "tasto sinistro[$=16711935] del [$=0]mouse è stato rilasciato",
         "[$=16711680]tasto sinistro del mouse è stato rilasciato[$=0]"),
    Full(520, "tasto destro[$=16711935] del [$=0]mouse è stato rilasciato",
         "[$=16711680]tasto destro del mouse è stato rilasciato[$=0]"),
    Full(521, "tasto centrale[$=16711935] del [$=0]mouse è stato rilasciato",
         "[$=16711680]tasto centrale del mouse è stato rilasciato[$=0]"),
};

// Argument labels, section words, connectives and block symbols, the debug
// word, and repairs of phrases that earlier rules split.
const CeRow kLabelsAndSections[] = {
    Simple(522, kOrange, "RAGGIO"),
    Full(523, "[$=31192]X[$=0] 1", "[$=31192]X 1[$=0]"),
    Full(524, "[$=31192]Y[$=0] 1", "[$=31192]Y 1[$=0]"),
    Full(525, "[$=31192]X[$=0] 2", "[$=31192]X 2[$=0]"),
    Full(526, "[$=31192]Y[$=0] 2", "[$=31192]Y 2[$=0]"),
    Full(527, "[$=31192]X[$=0] 3", "[$=31192]X 3[$=0]"),
    Full(528, "[$=31192]Y[$=0] 3", "[$=31192]Y 3[$=0]"),
    Full(529, "[$=31192]X[$=0] 4", "[$=31192]X 4[$=0]"),
    Full(530, "[$=31192]Y[$=0] 4", "[$=31192]Y 4[$=0]"),
    Full(531, "[$=31192]X[$=0] 5", "[$=31192]X 5[$=0]"),
    Full(532, "[$=31192]Y[$=0] 5", "[$=31192]Y 5[$=0]"),
    Full(533, "[$=31192]X[$=0] 6", "[$=31192]X 6[$=0]"),
    Full(534, "[$=31192]Y[$=0] 6", "[$=31192]Y 6[$=0]"),
    Full(535, "[$=31192]X[$=0] 7", "[$=31192]X 7[$=0]"),
    Full(536, "[$=31192]Y[$=0] 7", "[$=31192]Y 7[$=0]"),
    Full(537, "[$=31192]X[$=0] 8", "[$=31192]X 8[$=0]"),
    Full(538, "[$=31192]Y[$=0] 8", "[$=31192]Y 8[$=0]"),
    Simple(539, kOrange, "NOME"),
    Simple(540, kOrange, "TESTO"),
    Full(541, "[$=31192]TESTO[$=0] 1", "[$=31192]TESTO 1[$=0]"),
    Full(542, "[$=31192]TESTO[$=0] 2", "[$=31192]TESTO 2[$=0]"),
    Full(543, "[$=31192]TESTO[$=0] 3", "[$=31192]TESTO 3[$=0]"),
    Full(544, "[$=31192]TESTO[$=0] 4", "[$=31192]TESTO 4[$=0]"),
    Full(545, "[$=31192]TESTO[$=0] 5", "[$=31192]TESTO 5[$=0]"),
    Full(546, "[$=31192]TESTO[$=0] 6", "[$=31192]TESTO 6[$=0]"),
    Full(547, "[$=31192]TESTO[$=0] 7", "[$=31192]TESTO 7[$=0]"),
    Full(548, "[$=31192]TESTO[$=0] 8", "[$=31192]TESTO 8[$=0]"),
    Full(549, "[$=31192]TESTO[$=0] INSERITO", "[$=31192]TESTO INSERITO[$=0]"),
    Simple(550, kOrange, "VISIBILE"),
    Simple(551, kOrange, "RIGA"),
    Simple(552, kOrange, "SUONO"),
    Full(553, "INTONA[$=31192]Z[$=0]IONE", "[$=31192]INTONAZIONE[$=0]"),
    Simple(554, kOrange, "COLONNA"),
    Full(555, "COLONNA[$=0] 1", "[$=31192]COLONNA 1[$=0]"),
    Full(556, "COLONNA[$=0] 2", "[$=31192]COLONNA 2[$=0]"),
    Full(557, "COLONNA[$=0] 3", "[$=31192]COLONNA 3[$=0]"),
    Full(558, "COLONNA[$=0] 4", "[$=31192]COLONNA 4[$=0]"),
    Full(559, "COLONNA[$=0] 5", "[$=31192]COLONNA 5[$=0]"),
    Full(560, "COLONNA[$=0] 6", "[$=31192]COLONNA 6[$=0]"),
    Full(561, "COLONNA[$=0] 7", "[$=31192]COLONNA 7[$=0]"),
    Full(562, "COLONNA[$=0] 8", "[$=31192]COLONNA 8[$=0]"),
    Simple(563, kOrange, "COLONNE"),
    Simple(564, kOrange, "RIGA"),
    Simple(565, kOrange, "RIGHE"),
    Simple(566, kOrange, "COLORE"),
    Full(567, "[$=31192]COLORE[$=0] 1", "[$=31192]COLORE 1[$=0]"),
    Full(568, "[$=31192]COLORE[$=0] 2", "[$=31192]COLORE 2[$=0]"),
    Full(569, "[$=31192]COLORE[$=0] 3", "[$=31192]COLORE 3[$=0]"),
    Full(570, "[$=31192]COLORE[$=0] 4", "[$=31192]COLORE 4[$=0]"),
    Full(571, "[$=31192]COLORE[$=0] SFONDO", "[$=31192]COLORE SFONDO[$=0]"),
    Full(572, "[$=31192]COLORE[$=0] LINEE", "[$=31192]COLORE LINEE[$=0]"),
    Full(573, "[$=31192]COLORE[$=0] TESTO", "[$=31192]COLORE TESTO[$=0]"),
    Full(574, "TRASPAREN[$=31192]Z[$=0]A", "[$=31192]TRASPARENZA[$=0]"),
    Simple(575, kOrange, "SCALA"),
    Full(576, "SCALA ASSE X", "[$=31192]SCALA ASSE X[$=0]"),
    Full(577, "ROTA[$=31192]Z[$=0]IONE", "[$=31192]ROTAZIONE[$=0]"),
    Simple(578, kOrange, "SPESSORE"),
    Full(579, "ALTE[$=31192]Z[$=0][$=31192]Z[$=0]A", "[$=31192]ALTEZZA[$=0]"),
    Full(580, "LARGHE[$=31192]Z[$=0][$=31192]Z[$=0]A", "[$=31192]LARGHEZZA[$=0]"),
    Full(581, "LUNGHE[$=31192]Z[$=0][$=31192]Z[$=0]A", "[$=31192]LUNGHEZZA[$=0]"),
    Full(582, "[$=31192]LARGHEZZA[$=0] CASELLA", "[$=31192]LARGHEZZA CASELLA[$=0]"),
    Simple(583, kOrange, "BASE"),
    Simple(584, kOrange, "LARGHEZZA CASELLA"),
    Simple(585, kOrange, "INTERLINEA"),
    Simple(586, kOrange, "CARATTERE"),
    Simple(587, kOrange, "NUOVO VALORE"),
    Simple(588, kOrange, "VALORE"),
    Full(589, "[$=31192]VALORE[$=0] 1", "[$=31192]VALORE 1[$=0]"),
    Full(590, "[$=31192]VALORE[$=0] 2", "[$=31192]VALORE 2[$=0]"),
    Full(591, "[$=31192]VALORE[$=0] 3", "[$=31192]VALORE 3[$=0]"),
    Full(592, "[$=31192]VALORE[$=0] 4", "[$=31192]VALORE 4[$=0]"),
    Full(593, "[$=31192]VALORE[$=0] 5", "[$=31192]VALORE 5[$=0]"),
    Full(594, "[$=31192]VALORE[$=0] 6", "[$=31192]VALORE 6[$=0]"),
    Full(595, "[$=31192]VALORE[$=0] 7", "[$=31192]VALORE 7[$=0]"),
    Full(596, "[$=31192]VALORE[$=0] 8", "[$=31192]VALORE 8[$=0]"),
    Full(597, "[$=31192]VALORE[$=0] PREDEFINITO", "[$=31192]VALORE PREDEFINITO[$=0]"),
    Full(598, "[$=31192]VALORE[$=0] MINIMO", "[$=31192]VALORE MINIMO[$=0]"),
    Full(599, "[$=31192]VALORE[$=0] MASSIMO", "[$=31192]VALORE MASSIMO[$=0]"),
    Full(600, "ALLINEAMENTO ORI[$=31192]Z[$=0][$=31192]Z[$=0]ONTALE",
         "[$=31192]ALLINEAMENTO ORIZZONTALE[$=0]"),
    Simple(601, kOrange, "ALLINEAMENTO VERTICALE"),
    Simple(602, kOrange, "ROSSO"),
    Simple(603, kOrange, "VERDE"),
    Simple(604, kOrange, "BLU"),
    Simple(605, kOrange, "ETICHETTA"),
    Simple(606, kOrange, "CLASSE"),
    Simple(607, kOrange, "QUESTO"),
    Simple(608, kOrange, "SOLO CONTORNO"),
    Simple(609, kOrange, "STILE"),
    Simple(610, kOrange, "DIMENSIONE"),
    Full(611, "POSI[$=31192]Z[$=0]IONE", "[$=31192]POSIZIONE[$=0]"),
    Full(612, "[$=31192]POSIZIONE[$=0] TRACCIA", "[$=31192]POSIZIONE TRACCIA[$=0]"),
    Simple(613, kOrange, "PAROLA"),
    Full(614, "NUOVA [$=31192]PAROLA[$=0]", "[$=31192]NUOVA PAROLA[$=0]"),
    Simple(615, kOrange, "IMMAGINE"),
    Full(616, "ORIGINE [$=31192]X[$=0]", "[$=31192]ORIGINE X[$=0]"),
    Full(617, "ORIGINE [$=31192]Y[$=0]", "[$=31192]ORIGINE Y[$=0]"),
    Full(618, "SATURA[$=31192]Z[$=0]IONE", "[$=31192]SATURAZIONE[$=0]"),
    Simple(619, kOrange, "LUMINOSITA"),
    Simple(620, kOrange, "TINTA"),
    Simple(621, kOrange, "CASELLE"),
    Full(622, "[$=31192]SCALA[$=0] ASSE [$=31192]X[$=0]", "[$=31192]SCALA ASSE X[$=0]"),
    Full(623, "[$=31192]SCALA[$=0] ASSE [$=31192]Y[$=0]", "[$=31192]SCALA ASSE Y[$=0]"),
    Simple(624, kOrange, "FOTOGRAMMI"),
    Full(625, "VELOCITA ANIMA[$=31192]Z[$=0]IONE", "[$=31192]VELOCITA[$=0] [$=31192]ANIMAZIONE[$=0]"),
    Simple(626, kOrange, "VOLUME"),
    Simple(627, kOrange, "RIPETI MELODIA"),
    Full(628, "RIPETI [$=31192]SUONO[$=0]", "[$=31192]RIPETI SUONO[$=0]"),
    Simple(629, kOrange, "BPM"),
    Simple(630, kOrange, "NOTE"),
    Simple(631, kOrange, "DATA"),
    Full(632, "[$=31192]DATA[$=0] 1", "[$=31192]DATA 1[$=0]"),
    Full(633, "[$=31192]DATA[$=0] 2", "[$=31192]DATA 2[$=0]"),
    Simple(634, kOrange, "ELEMENTO"),
    Full(635, "[$=31192]ELEMENTO[$=0] 1", "[$=31192]ELEMENTO 1[$=0]"),
    Full(636, "[$=31192]ELEMENTO[$=0] 2", "[$=31192]ELEMENTO 2[$=0]"),
    Full(637, "[$=31192]ELEMENTO[$=0] COINVOLTO", "[$=31192]ELEMENTO COINVOLTO[$=0]"),
    Simple(638, kOrange, "GIORNO"),
    Simple(639, kOrange, "MESE"),
    Simple(640, kOrange, "ANNO"),
    Simple(641, kOrange, "ORA"),
    Simple(642, kOrange, "MINUTO"),
    Simple(643, kOrange, "SECONDO"),
    Simple(644, kOrange, "OGGETTO"),
    Simple(645, kOrange, "ESEMPLARE"),
    Simple(646, kOrange, "VELOCITA"),
    Full(647, "DIRE[$=31192]Z[$=0]IONE", "[$=31192]DIREZIONE[$=0]"),
    Full(648, "ROTA[$=31192]Z[$=0]IONE", "[$=31192]ROTAZIONE[$=0]"),
    Simple(649, kOrange, "PERCORSO"),
    Simple(650, kOrange, "TIPO"),
    Simple(651, kOrange, "CHIUSO"),
    Simple(652, kOrange, "COORDINATE"),
    Simple(653, kOrange, "RELATIVO"),
    Simple(654, kOrange, "QUANDO FINISCE"),
    Full(655, "DISEGNA [$=31192]PERCORSO[$=0]", "[$=31192]DISEGNA PERCORSO[$=0]"),
    Simple(656, kOrange, "GENITORE"),
    Simple(657, kOrange, "ANGOLO"),
    Simple(658, kOrange, "CIFRARIO"),
    Simple(659, kOrange, "CHIAVE"),
    Simple(660, kOrange, "PORTA"),
    Simple(661, kOrange, "BAUD"),
    Simple(662, kOrange, "CONNESSIONE"),
    Simple(663, kOrange, "EFFETTO"),
    Simple(664, kOrange, "TASTO"),
    Simple(665, kOrange, "PENSA"),
    Simple(666, kOrange, "DICE"),
    Simple(667, kOrange, "DISEGNO"),
    Full(668, "[$=31192]DIMENSIONE[$=0] MINIMA", "[$=31192]DIMENSIONE MINIMA[$=0]"),
    Full(669, "[$=31192]DIMENSIONE[$=0] MASSIMA", "[$=31192]DIMENSIONE MASSIMA[$=0]"),
    Full(670, "[$=31192]COLORE[$=0] MEDIANO", "[$=31192]COLORE MEDIANO[$=0]"),
    Full(671, "[$=31192]COLORE[$=0] FINALE", "[$=31192]COLORE FINALE[$=0]"),
    Full(672, "[$=31192]TRASPARENZA[$=0] FINALE", "[$=31192]TRASPARENZA FINALE[$=0]"),
    Full(673, "[$=31192]TRASPARENZA[$=0] MEDIANA", "[$=31192]TRASPARENZA MEDIANA[$=0]"),
    Full(674, "[$=31192]VELOCITA[$=0] MINIMA", "[$=31192]VELOCITA MINIMA[$=0]"),
    Full(675, "INCREMENTO [$=31192]DIREZIONE[$=0]", "[$=31192]INCREMENTO DIREZIONE[$=0]"),
    Full(676, "[$=31192]VELOCITA[$=0] MASSIMA", "[$=31192]VELOCITA MASSIMA[$=0]"),
    Full(677, "[$=31192]ROTAZIONE[$=0] MINIMA", "[$=31192]ROTAZIONE MINIMA[$=0]"),
    Full(678, "[$=31192]ROTAZIONE[$=0] MASSIMA", "[$=31192]ROTAZIONE MASSIMA[$=0]"),
    Full(679, "[$=31192]DIREZIONE[$=0] MINIMA", "[$=31192]DIREZIONE MINIMA[$=0]"),
    Full(680, "[$=31192]DIREZIONE[$=0] MASSIMA", "[$=31192]DIREZIONE MASSIMA[$=0]"),
    Full(681, "[$=31192]COLORE[$=0] ADDITIVO", "[$=31192]COLORE ADDITIVO[$=0]"),
    Full(682, "[$=31192]COLORE[$=0] A", "[$=31192]COLORE A[$=0]"),
    Full(683, "[$=31192]COLORE[$=0] B", "[$=31192]COLORE B[$=0]"),
    Full(684, "[$=31192]COLORE[$=0] C", "[$=31192]COLORE C[$=0]"),
    Full(685, "[$=31192]COLORE[$=0] D", "[$=31192]COLORE D[$=0]"),
    Full(686, "[$=31192]COLORE[$=0] E", "[$=31192]COLORE E[$=0]"),
    Full(687, "[$=31192]COLORE[$=0] F", "[$=31192]COLORE F[$=0]"),
    Full(688, "[$=31192]COLORE[$=0] G", "[$=31192]COLORE G[$=0]"),
    Full(689, "[$=31192]COLORE[$=0] H", "[$=31192]COLORE H[$=0]"),
    Full(690, "[$=31192]COLORE[$=0] I", "[$=31192]COLORE I[$=0]"),
    Full(691, "[$=31192]COLORE[$=0] J", "[$=31192]COLORE J[$=0]"),
    Full(692, "[$=31192]COLORE[$=0] K", "[$=31192]COLORE K[$=0]"),
    Full(693, "[$=31192]COLORE[$=0] L", "[$=31192]COLORE L[$=0]"),
    Full(694, "[$=31192]COLORE[$=0] M", "[$=31192]COLORE M[$=0]"),
    Full(695, "[$=31192]COLORE[$=0] N", "[$=31192]COLORE N[$=0]"),
    Full(696, "[$=31192]COLORE[$=0] O", "[$=31192]COLORE O[$=0]"),
    Full(697, "[$=31192]COLORE[$=0] P", "[$=31192]COLORE P[$=0]"),
    Simple(698, kOrange, "DURATA"),
    Full(699, "[$=31192]DURATA[$=0] MINIMA", "[$=31192]DURATA MINIMA[$=0]"),
    Full(700, "[$=31192]DURATA[$=0] MASSIMA", "[$=31192]DURATA MASSIMA[$=0]"),
    Simple(701, kOrange, "CRESCITA"),
    Full(702, "VARIA[$=31192]Z[$=0]IONE [$=31192]CRESCITA[$=0]", "[$=31192]VARIAZIONE CRESCITA[$=0]"),
    Full(703, "VARIA[$=31192]Z[$=0]IONE [$=31192]VELOCITA[$=0]", "[$=31192]VARIAZIONE VELOCITA[$=0]"),
    Full(704, "VARIA[$=31192]Z[$=0]IONE [$=31192]DIREZIONE[$=0]", "[$=31192]VARIAZIONE DIREZIONE[$=0]"),
    Full(705, "VARIA[$=31192]Z[$=0]IONE [$=31192]ROTAZIONE[$=0]", "[$=31192]VARIAZIONE ROTAZIONE[$=0]"),
    Full(706, "ACCELERA[$=31192]Z[$=0]IONE", "[$=31192]ACCELERAZIONE[$=0]"),
    Full(707, "INCREMENTO [$=31192]ROTAZIONE[$=0]", "[$=31192]INCREMENTO ROTAZIONE[$=0]"),
    Simple(708, kOrange, "PARTICELLA"),
    Simple(709, kOrange, "NUMERO"),
    Full(710, "[$=31192]NUMERO[$=0] LATI", "[$=31192]NUMERO LATI[$=0]"),
    Simple(711, kOrange, "FORMA"),
    Full(712, "DISTRIBU[$=31192]Z[$=0]IONE", "[$=31192]DISTRIBUZIONE[$=0]"),
    Full(713, "QUO[$=31192]Z[$=0]IENTE", "[$=31192]QUOZIENTE[$=0]"),
    Simple(714, kOrange, "DIVIDENDO"),
    Simple(715, kOrange, "DIVISORE"),
    Simple(716, kOrange, "FOTOGRAMMA"),
    Simple(717, kOrange, "VARIABILE"),
    Simple(718, kOrange, "TIMER 1"),
    Simple(719, kOrange, "TIMER 2"),
    Simple(720, kOrange, "TIMER 3"),
    Simple(721, kOrange, "TIMER 4"),
    Simple(722, kOrange, "SECONDI"),
    Simple(723, kOrange, "ESPONENTE"),
    Simple(724, kOrange, "RIPRENDI SE"),
    Full(725, "INI[$=31192]Z[$=0]IA", "[$=16711680]INIZIA[$=0]"),
    Simple(726, kBlue, "CICLO CONTINUO"),
    Full(727, "CICLO [$=31192]CON[$=0]TINUO", "[$=16711680]CICLO CONTINUO[$=0]"),
    Full(728, "[$=31192]TRASPARENZA[$=0] [$=16711680]INIZIA[$=0]LE", "[$=31192]TRASPARENZA INIZIALE[$=0]"),
    Simple(729, kMagenta, " e "),
    Full(730, " e[$=16711935] ", "[$=16711935] e[$=16711935] "),
    Simple(731, kMagenta, " o "),
    Full(732, " o[$=16711935] ", "[$=16711935] o[$=16711935] "),
    Full(733, "[$=16711935] o [$=0]esclusivamente ", "[$=16711935] o esclusivamente [$=0]"),
    Full(734, "[$=16711935] o [$=0]esclusivamente[$=16711935] ",
         "[$=16711935] o esclusivamente[$=16711935] "),
    Full(735, "dato angolo[$=16711935] e [$=0]lunghezza", "dato angolo e lunghezza"),
    Full(736, "è minore[$=16711935] o [$=0]uguale a", "[$=16711680]è minore o uguale a[$=0]"),
    Full(737, "è maggiore[$=16711935] o [$=0]uguale a", "[$=16711680]è maggiore o uguale a[$=0]"),
    Simple(738, kMagenta, "allora"),
    Simple(739, kMagenta, "{"),
    Simple(740, kMagenta, "}"),
    Simple(741, kMagenta, "."),
    Simple(742, kMagenta, ":"),
    Simple(743, kMagenta, " di "),
    Simple(744, kMagenta, "diminuisci"),
    Simple(745, kMagenta, "aumenta"),
    Simple(746, kMagenta, "ripeti finche"),
    Simple(747, kMagenta, "finche"),
    Simple(748, kMagenta, "ripeti finché"),
    Simple(749, kMagenta, "finché"),
    Simple(750, kMagenta, "ripeti per"),
    Simple(751, kMagenta, "volte"),
    Debug(752),
    Full(753, "numero[$=16711935] di [$=0]Nepero", "[$=16711680]numero di Nepero[$=0]"),
    Command(754, cmd::OttieniIlNumeroDiParoleSpecificateInUnTesto),
    Command(755, cmd::OttieniIlSimboloDiUnTestoAUnaDeterminataPosizione),
    Command(756, cmd::OttieniUnoACasoDiQuestiValori),
    Full(757, "disegna ellis[$=16711935]se multicolore[$=0]", "[$=255]disegna ellisse multicolore[$=0]"),
    Full(758, "disegna ellis[$=16711935]se [$=0]", "[$=255]disegna ellisse [$=0]"),
    Full(759, "ottieni numero totale[$=16711935] di [$=0]esemplari esistenti",
         "[$=255]ottieni numero totale di esemplari esistenti[$=0]"),
    Full(760, "ferma movimento[$=16711935] di [$=0]un elemento",
         "[$=255]ferma movimento di un elemento[$=0]"),
    Simple(761, kRed, "sovrascrivi su questo file"),
    Simple(762, kRed, "scrivi su questo file"),
    Simple(763, kRed, "scrivi su questo file"),
    Command(764, cmd::ScriviUnaNuovaLineaSuQuestoFile),
    Command(765, cmd::OttieniTestoDaQuestoFile),
    Command(766, cmd::OttieniUnaRigaDiTestoDaQuestoFile),
    Command(767, cmd::CreaCasellaDiSpunta),
    Command(768, cmd::CreaInterruttore),
    Command(769, cmd::CreaGruppoDiOpzioni),
    Command(770, cmd::CreaCasellaDiTestoMultilinea),
    Command(771, cmd::CreaCasellaDiTesto),
    Command(772, cmd::ImpostaTestoInUnaCasellaDiTesto),
    Command(773, cmd::CreaBarraDiControlloVerticale),
    Command(774, cmd::CreaBarraDiControlloOrizzontale),
    Command(775, cmd::DistruggiInterfaccia),
    Command(776, cmd::CreaClasseDiTasti),
    Command(777, cmd::OttieniUnPezzoDiQuestoTesto),
    Full(778, "[$=255]ottieni risultato controllo se elemento [$=16711680]è stato cliccato[$=0]",
         "[$=255]ottieni risultato controllo se elemento è stato cliccato[$=0]"),
    Full(779, "[$=255]ottieni risultato controllo se elemento [$=16711680]è cliccato[$=0]",
         "[$=255]ottieni risultato controllo se elemento è cliccato[$=0]"),
    Command(780, cmd::AttivaGeneratoreDiParticelle),
    Command(781, cmd::AttivaGeneratoreDiParticelleSoloPerUnIstante),
    Full(782, "ottieni generatore[$=16711935] di [$=0]particelle",
         "[$=255]ottieni generatore di particelle[$=0]"),
    Command(783, cmd::OttieniIlQuozienteDellaDivisioneTra),
    Command(784, cmd::OttieniIlRestoDellaDivisioneTra),
    CommandAgain(785, cmd::OttieniRisultatoControlloSeStaSuonando),
    CommandAgain(786, cmd::OttieniRisultatoControlloSeQuestoSuonoEInPausa),
    CommandAgain(787, cmd::OttieniPosizioneAttualeTracciaDelSuono),
    CommandAgain(788, cmd::OttieniLunghezzaTracciaDelSuono),
    Command(789, cmd::DistruggiQuestiElementiQuandoCollidonoTraLoro),
    // The exponential's phrase after its "di" was coloured; its row takes
    // step 84.
    Full(790, "ottieni la funzione esponenziale[$=16711935] di",
         "[$=255]ottieni la funzione esponenziale di[$=0]"),
    Full(791, "ottieni il logaritmo naturale[$=16711935] di", "[$=255]ottieni il logaritmo naturale di[$=0]"),
    Command(792, cmd::OttieniIlLogaritmoInBase2Di),
    Command(793, cmd::OttieniIlLogaritmoInBase10Di),
    Command(794, cmd::OttieniIlLogaritmoInBaseNDi),
    Command(795, cmd::OttieniNomeDelMeseAttuale),
    Command(796, cmd::OttieniRisultatoControlloSeLaDataEOggi),
    Command(797, cmd::OttieniColoreDiQuestoPixel),
    CommandAgain(798, cmd::ImpostaSchermoIntero),
    Full(799, "ottieni risultato controllo[$=16711935] se [$=0]esistono esemplari[$=16711935] di",
         "[$=255]ottieni risultato controllo se esistono esemplari di[$=0]"),
    Full(800, "ottieni risultato controllo[$=16711935] se [$=0]ci sono elementi in questo punto",
         "[$=255]ottieni risultato controllo se ci sono elementi in questo punto[$=0]"),
    Full(801, "[$=31192]COLORE I[$=0]NI[$=31192]Z[$=0]IALE", "[$=31192]COLORE INIZIALE[$=0]"),
};

// The rows made into the texts the applier walks, once: a simple rule's
// replacement is built from its colour here, so a table row reads like the
// phrase list it came from.
struct ExpandedRules {
    // `rules` holds views into these strings. Adding at the end of a deque leaves the earlier
    // elements where they are, while a growing vector would move them, and a short string keeps
    // its characters inside the object that moves. Nothing may be erased from it while the rules
    // are in use.
    std::deque<std::string> texts;  // a deque keeps every text where it was made
    // In the order the tables are added until the constructor sorts it, and in step order from
    // then on. Until `FindOverEarlier` has run, the rules that `AddOverEarlier` placed have an
    // empty search text.
    std::vector<CodeEditorRule> rules;
    // Has the same length and order as `rules`. It is filled last because a rule's search text may
    // still change until then.
    std::vector<TokRule> applied;  // the same rules as the applier takes them

    // The steps of the constructor depend on one another: collect the rows, sort them, refuse
    // duplicates, work out the search texts that depend on earlier rules, and then make the
    // applier's list. `overEarlier` is declared further down but is already constructed here,
    // since members are initialised before the body runs.
    ExpandedRules() {
        // The tables may be added in any order because of the sort below. `MarkedIn`, which runs
        // during these calls, reads the tables themselves and not `rules`, so it finds a marking
        // rule even in a table that has not been added yet.
        Add(kConnectivesAndCommands);
        Add(kConstantsAndConditions);
        Add(kLabelsAndSections);
        // Every step once, in step order: a command's step sits among the
        // table's by its number.
        std::stable_sort(rules.begin(), rules.end(),
                         [](const CodeEditorRule& a, const CodeEditorRule& b) { return a.step < b.step; });
        // Once sorted, two rows with the same number stand side by side, so comparing each with
        // the one before it finds every duplicate. A gap is not reported: steps 20, 22, 23 would
        // pass, and 20, 22, 22 would not.
        for (size_t k = 1; k < rules.size(); ++k)
            if (rules[k].step == rules[k - 1].step) {
                // The step number is enough to find both rows, as it is the first argument of the
                // helper that wrote them.
                std::fprintf(stderr, "colouring step %d is written twice\n", rules[k].step);
                // A duplicate is a mistake in the tables and not in the user's text, so it stops
                // the program when the rules are first needed, whatever line is being coloured.
                // Going on would let the order of two rules hang on which table was added first.
                std::abort();
            }
        // Has to come after the sort, as it takes a rule's index for its place in the run, and
        // after the duplicate check, as it finds a rule again by its step number.
        FindOverEarlier();
        // Copied over only now, so that the search texts just worked out are the ones the applier
        // gets and not the empty placeholders.
        for (const CodeEditorRule& rule : rules) applied.push_back({rule.find, rule.replace});
    }

    // A red command phrase; one that extends a shorter command is found
    // after the shorter's span closed ("disegna cerchio[$=0] multicolore").
    void AddCommand(int step, const CommandRow& row) {
        // A command may exist without any colouring, but then no table may give it a step. The
        // check covers the ordinary command rows; a row with `again` goes straight to
        // `AddOverEarlier` and does not pass here.
        if (row.colour == WordColour::None) {
            // Prints the command's words as well as the step, so both the table row and the
            // command's own row can be found from the message.
            std::fprintf(stderr, "\"%s\" is given colouring step %d and no colour\n", row.words, step);
            std::abort();
        }
        // This form cannot be finished yet: what the earlier steps make of the words is known only
        // once all rules are in order. The other forms depend on nothing but the command's row and
        // the tables, so they are completed below.
        if (row.colour == WordColour::RedOverEarlier) return AddOverEarlier(step, row.words);
        // Copied into a string because the forms below cut it and join it with tags.
        const std::string words = row.words;
        // `colourFind` has two meanings. For RedAcrossMarked it names the piece inside the words
        // that an earlier rule coloured, and is left for `MarkedIn` below. For the forms that keep
        // this line's result it is the whole search text when given; without it the bare words are
        // searched.
        std::string find = row.colourFind && row.colour != WordColour::RedAcrossMarked ? row.colourFind : words;
        // The shorter command must be exactly these words without the last one. Its rule has
        // turned "disegna cerchio multicolore" into "[$=255]disegna cerchio[$=0] multicolore", and
        // the search text made here starts behind the opening tag. That tag therefore stays, and
        // the replacement puts a second one after it.
        if (row.colour == WordColour::RedAfterShorter) {
            // The words need at least one blank in this form. Without one, rfind gives npos and
            // the second substr below throws std::out_of_range.
            const size_t last = words.rfind(' ');
            // The second part starts at the blank itself, so the closing tag comes directly after
            // the shorter command and before the blank, where its span ended.
            find = words.substr(0, last) + "[$=0]" + words.substr(last);
        }
        // A row of this form has to give the piece, and to spell it exactly as the simple rule
        // does, blanks included: " di " and "di" are different rules.
        if (row.colour == WordColour::RedAcrossMarked) find = MarkedIn(words, row.colourFind);
        // The text has to move into `texts` before a view of it is taken, as `find` is gone when
        // this function returns. emplace_back returns a reference to the stored string, and the
        // view is made from that.
        const std::string_view search = texts.emplace_back(std::move(find));
        // Whatever the search text looked like, the replacement is built from the bare words. Tags
        // that earlier steps put inside the phrase are thus dropped, and the command comes out as
        // one red span such as "[$=255]disegna cerchio multicolore[$=0]".
        const std::string_view replace =
            texts.emplace_back("[$=" + std::to_string(kRed) + "]" + words + "[$=0]");
        // Added at the end for now; the sort in the constructor brings it to its step.
        rules.push_back({step, search, replace});
    }

    // The words as they stand once the earlier simple rule of the piece has
    // coloured it: a piece that closes the words (" di" before the arrow)
    // is found up to its last letter, as the rule's span goes on past them.
    static std::string MarkedIn(const std::string& words, std::string_view piece) {
        // Stays null when no simple rule searches for exactly this piece, which is reported below.
        // Only the rule's colour is used afterwards.
        const CeRow* marking = nullptr;
        // Walks the rows as written. Command rows and full rules have colour 0 and are passed
        // over, and so is the debug row, whose markup has an extra tag. When a piece is listed
        // twice, as "RIGA" is at steps 551 and 564, the first one counts. The rule found has to
        // run at a lower step than the command, since the text made here is what that rule leaves
        // behind.
        for (std::span<const CeRow> table : {std::span<const CeRow>(kConnectivesAndCommands),
                                             std::span<const CeRow>(kConstantsAndConditions),
                                             std::span<const CeRow>(kLabelsAndSections)})
            for (const CeRow& rule : table)
                if (rule.colour != 0 && !rule.debug && rule.find == piece && !marking) marking = &rule;
        // The added blank lets a piece that ends in a blank match at the very end of the words: "
        // di " is not in "ottieni il seno di" but is in "ottieni il seno di ". It stands for the
        // blank that follows the command in the line, and is taken off again below.
        const std::string spaced = words + " ";
        // Takes the first occurrence and tags that one alone, so words that hold the piece twice
        // do not fit this form.
        const size_t at = spaced.find(piece);
        // Both cases mean that the command's row and the tables disagree: either no simple rule
        // colours the piece, or the words do not contain it. A search text made from that could
        // never match what the earlier steps write, so the program stops.
        if (!marking || at == std::string::npos) {
            // The piece is a view without a closing null, so its length is passed along, and the
            // precision of "%.*s" has to be an int.
            std::fprintf(stderr, "\"%s\" holds no coloured \"%.*s\"\n", words.c_str(), int(piece.size()),
                         piece.data());
            // As with a step written twice, the mistake shows as soon as the rules are built and
            // does not wait for a line that uses the command.
            std::abort();
        }
        // Everything before the piece is unchanged, followed by the opening tag that the simple
        // rule writes. The colour is read from that rule, so recolouring the piece in its table
        // row needs no change to the command.
        std::string found = spaced.substr(0, at) + "[$=" + std::to_string(marking->colour) + "]";
        // The blanks of the piece belong inside the span, just as the simple rule leaves them: the
        // tag comes before the blank of " di " and not after it.
        found.append(piece);
        // Here the piece used the added blank, which is dropped again. "ottieni la funzione
        // esponenziale di" with the piece " di " gives "ottieni la funzione
        // esponenziale[$=16711935] di". The blank and the closing tag of the piece's span stay in
        // the line behind the replaced phrase.
        if (at + piece.size() == spaced.size()) return found.substr(0, found.size() - 1);
        // The piece lies inside the words, so its span closes before the rest. "ferma movimento di
        // un elemento" with " di " gives "ferma movimento[$=16711935] di [$=0]un elemento", the
        // form that step 760 spells out. The final - 1 leaves out the added blank; when the piece
        // ends exactly at the last letter of the words, the rest is empty.
        return found + "[$=0]" + spaced.substr(at + piece.size(), spaced.size() - at - piece.size() - 1);
    }

    // A red span over what the steps before this one make of the words: its
    // search text is found once every step is in its place.
    std::vector<std::pair<int, std::string_view>> overEarlier;  // step, words
    // Works in two halves. This one notes the words and reserves the rule's place, so that the
    // rule is sorted and checked for duplicates with the others; `FindOverEarlier` supplies the
    // search text later. `words` is kept as a view and not copied, so it has to stay valid until
    // the constructor is done.
    void AddOverEarlier(int step, const char* words) {
        // The step serves as the key by which the rule is found again, since its index changes
        // when the rules are sorted.
        overEarlier.push_back({step, words});
        // The replacement is final already: one red span round the bare words. The empty search
        // text is a placeholder and must not reach the applier.
        rules.push_back({step, {}, texts.emplace_back("[$=" + std::to_string(kRed) + "]" + words + "[$=0]")});
    }
    // Runs the words through the earlier rules, just as a line would be, and takes the result as
    // the search text. Step 68 alone, for example, turns "schermo intero" into "schermo
    // [$=16711680]intero[$=0]". A change to an earlier rule is followed without touching the
    // command, which a search text written by hand would not do.
    void FindOverEarlier() {
        // Goes upwards through the steps on purpose. When one of these rules comes before another,
        // its own search text has been filled in by the time the later one replays it.
        for (size_t k = 0; k < rules.size(); ++k)
            for (const auto& [step, words] : overEarlier) {
                // Step numbers are unique by now, so an entry belongs to one rule and no other.
                if (rules[k].step != step) continue;
                // Starts from the bare words with nothing before or after them. A rule whose
                // search text needs a blank outside the phrase, such as " se " for a phrase that
                // begins with "se ", therefore does not take part in the replay.
                std::string find(words);
                // Stops short of the rule itself, because a rule sees the work of the steps before
                // it and nothing later. For the very first rule the loop does nothing and the
                // words stay bare.
                for (size_t earlier = 0; earlier < k; ++earlier)
                    Tok_ReplaceAll(find, rules[earlier].find, rules[earlier].replace);
                // Takes the place of the empty view set by `AddOverEarlier`. The text is kept in
                // `texts` because `find` ends with this pass of the loop.
                rules[k].find = texts.emplace_back(std::move(find));
            }
    }

    // Turns the rows of one table into rules with finished replacement texts, except for the
    // search texts that have to wait. May be called once per table, before the sort.
    void Add(std::span<const CeRow> rows) {
        for (const CeRow& row : rows) {
            // Tested before the plain command, since a row with `again` has its command set too
            // and would otherwise be taken for an ordinary step.
            if (row.command && row.again) {
                // Only the words are taken from the command's row; its colour form and its own
                // search text play no part in a repeated step.
                AddOverEarlier(row.step, Command_Of(*row.command).words);
                continue;
            }
            // Command rows have colour 0 and empty texts, so without this branch they would fall
            // through and be added as full rules with nothing to search for.
            if (row.command) {
                AddCommand(row.step, Command_Of(*row.command));
                continue;
            }
            // This is the final text for a rule given in full, and is replaced below for a row
            // that has a colour.
            std::string_view replace = row.replace;
            // The whole phrase goes inside the span, so " se " becomes "[$=16711935] se [$=0]".
            // Its last blank is then followed by a tag, and a word after it no longer has a blank
            // directly in front: " se non vero" becomes "[$=16711935] se [$=0]non vero", where
            // step 27 cannot find " non " and step 26 searches for "[$=0]non " instead.
            if (row.colour != 0) {
                // Decimal digits without padding, the same spelling that the full rules use in
                // their search texts.
                std::string made = "[$=" + std::to_string(row.colour) + "]";
                // Comes after the colour tag and before the word, so both tags stand in front of
                // "debug" and the usual closing tag ends the span.
                if (row.debug) made += "[$=mark(c_red, 0.5)]";
                made.append(row.find);
                // The closing tag is the same for all colours, so a later search that starts with
                // it, or holds only it, matches behind a span of any colour. Step 555, with
                // "COLONNA[$=0] 1", relies on no more than that.
                made += "[$=0]";
                // `made` ends with this block, so the view has to be taken from the copy kept in
                // `texts`.
                replace = texts.emplace_back(std::move(made));
            }
            // `find` still points at the text in the table, which lives as long as the program, so
            // it needs no copy in `texts`.
            rules.push_back({row.step, row.find, replace});
        }
    }
};

// Gives all callers the same finished set of rules. It must be handed out by reference: a copy
// would have its own strings in `texts` while its rules still pointed into the original's.
const ExpandedRules& Expanded() {
    // Built on the first call and once only, even when several threads arrive together, as the
    // language guarantees for a local static. Waiting for the first call also means that the
    // command rows are not read while the program's globals are still being set up. A mistake in
    // the tables therefore shows at the first use of the rules.
    static const ExpandedRules expanded;
    return expanded;
}

}  // namespace

// The span looks straight into the shared list and copies nothing. The list does not change after
// it is built, so the span stays usable until the program ends. It lists the same rules in the
// same order as those that `CodeEditor_ApplyKeywordRules` runs.
std::span<const CodeEditorRule> CodeEditor_KeywordRules() {
    return Expanded().rules;
}

namespace {

// The bytes and the pairs of neighbouring bytes a line holds. A search text
// with a byte or a pair the line lacks cannot be found in it, so most of the
// rules are passed over without a search: a line of a hundred thousand
// characters is coloured again on every key.
class BytesHeld {
public:
    // The line is read but not kept, so the object knows nothing of later changes to it until
    // `Take` is called again.
    explicit BytesHeld(const std::string& line) { Take(line); }
    // Has to be called after every change of the line, or rules would be skipped that do match.
    // "verde scuro" holds no "[" until step 254 makes it "[$=16711680]verde[$=0] scuro"; with the
    // old sets, step 255 would be turned down for its first byte and the two words would stay
    // apart.
    void Take(const std::string& line) {
        // Starts over instead of adding to the old sets. Bytes left from the earlier text would
        // not give a wrong result, but they would let through rules that cannot match and cost a
        // search for each.
        m_bytes.reset();
        m_pairs.reset();
        for (size_t i = 0; i < line.size(); ++i) {
            // The cast matters where char is signed: the bytes of letters such as "è" would be
            // negative, turn into huge positions and make the bitset throw std::out_of_range.
            m_bytes.set(uint8_t(line[i]));
            // The last byte has no neighbour, so a line of one character holds no pairs, and an
            // empty line leaves both sets empty.
            if (i + 1 < line.size()) m_pairs.set(Pair(line[i], line[i + 1]));
        }
    }
    // False is certain, true is only a maybe. The line "abxbc" holds all the bytes of "abc" and
    // both its pairs, yet not the text itself, so a true answer still needs the real search. The
    // cost depends on the length of the search text and not on that of the line.
    bool MayHold(std::string_view text) const {
        for (size_t i = 0; i < text.size(); ++i) {
            // Decides alone for a search text of one byte, such as "{" or "X", which has no pair.
            // For longer texts it often gives the answer from the much smaller set before the
            // large one is touched.
            if (!m_bytes.test(uint8_t(text[i]))) return false;
            // The last byte is not paired with anything, as what follows the text in the line does
            // not matter.
            if (i + 1 < text.size() && !m_pairs.test(Pair(text[i], text[i + 1]))) return false;
        }
        // Also reached by an empty text, which has nothing that could be missing.
        return true;
    }

private:
    // The first byte goes into the high half, so order counts: "ab" is 97 * 256 + 98 = 24930 and
    // "ba" is 98 * 256 + 97 = 25185. With both bytes taken as unsigned the result lies between 0
    // and 65535, which is exactly the range of the set of pairs.
    static size_t Pair(char a, char b) { return size_t(uint8_t(a)) << 8 | uint8_t(b); }
    // One bit for each value a byte can have, 32 bytes in all.
    std::bitset<256> m_bytes;
    // One bit for each ordered pair of bytes, 8 KB in all. It is held inside the object, so a
    // BytesHeld on the stack takes that much room there.
    std::bitset<65536> m_pairs;
};

}  // namespace

// Works in place, with each rule seeing the line as the one before left it. It is not meant to run
// twice on the same line: the words inside the markup would match the simple rules again and be
// wrapped a second time.
void CodeEditor_ApplyKeywordRules(std::string& line) {
    // Describes the line as it comes in, before any keyword rule has run; the loop keeps it up to
    // date.
    BytesHeld held(line);
    for (const TokRule& rule : Expanded().applied)
        if (held.MayHold(rule.find) && Tok_ReplaceAll(line, rule.find, rule.replace)) held.Take(line);
}
