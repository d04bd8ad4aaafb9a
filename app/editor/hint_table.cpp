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

// Picks the usage template for a stretch of code by walking a tree stored as a flat list, where
// the deeper entries that follow a group are its contents. Hints turns the entries that name a
// command into rows once, at first use, and both public functions read that result, not kHints.
// Hint_Template goes from top to bottom, entering groups or jumping over them, and returns at the
// first row that matches. Order therefore decides: a row whose phrase is part of a later row's
// phrase hides the later one, unless its `unless` lets the walk pass.
struct HintEntry {
    // A Command entry is the row of a command written as a language row
    // (command_rows.h), named by its handle: its phrase and template are
    // the row's.
    enum Kind { Group, GroupWithout, Row, Command };
    // The only thing that says what belongs to a group: its contents run up to the next entry of
    // the same or a smaller depth. A wrong number moves an entry, and perhaps those after it, into
    // or out of a group.
    int depth;
    Kind kind;
    const char* phrase;     // a row's phrase, a group's key
    const char* usage;      // a row's template
    // Null when the row has no exception. Only a search of the current table reads it.
    const char* unless;     // a row that does not match while the code holds this
    bool newer;             // not in the older table: a row, or a group with all its rows
    // Set only in Command entries; the default lets groups leave it out. The entry keeps the
    // address, so the named command must last as long as the table.
    const CommandName* command = nullptr;
};

// Leaves the phrase and template null, to be filled in by Hints. It has no parameter for `unless`,
// which is why the one entry that needs it, for cmd::Suona, is written out in braces.
constexpr HintEntry Cmd(int depth, const CommandName& command, bool newer = false) {
    return {depth, HintEntry::Command, nullptr, nullptr, nullptr, newer, &command};
}

// A row is tried only when the code holds the keys of the groups around it, so a row's phrase
// should itself contain those keys. Several keys are cut short to cover different endings:
// "esemplar" serves both "esemplare" and "esemplari". Groups at the same depth do not exclude each
// other: code with both "suon" and "element" is tried against the first group and, if that gives
// nothing, against the second. A row placed after a group at the group's own depth does not depend
// on that group's key.
constexpr HintEntry kHints[] = {
    {0, HintEntry::Group, "ottieni", nullptr, nullptr, false},
    {1, HintEntry::Group, "testo", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniStileTesto),
    Cmd(2, cmd::OttieniIlSimboloDiUnTestoAUnaDeterminataPosizione),
    Cmd(2, cmd::OttieniTestoConParolaSostituitaSoloLaPrimaVolta),
    Cmd(2, cmd::OttieniTestoConParolaSostituita),
    Cmd(2, cmd::OttieniTestoMinuscolo),
    Cmd(2, cmd::OttieniTestoMaiuscolo),
    Cmd(2, cmd::OttieniNumeroDaTesto),
    Cmd(2, cmd::OttieniIlNumeroDiParoleSpecificateInUnTesto),
    Cmd(2, cmd::OttieniLunghezzaTesto),
    Cmd(2, cmd::OttieniTestoConInseritoAltroTestoAUnaDeterminataPosizione),
    Cmd(2, cmd::OttieniUnPezzoDiQuestoTesto),
    Cmd(2, cmd::OttieniTestoCifrato),
    Cmd(2, cmd::OttieniTestoDecifrato),
    Cmd(2, cmd::OttieniTestoDaQuestoFile),
    Cmd(2, cmd::OttieniUnaRigaDiTestoDaQuestoFile),
    Cmd(2, cmd::OttieniRisultatoEspressioneDaTesto),
    {1, HintEntry::Group, "esemplar", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniNomeDellEsemplarePiuVicinoA),
    Cmd(2, cmd::OttieniNomeDellEsemplarePiuLontanoDa),
    Cmd(2, cmd::OttieniRisultatoControlloSeEsistonoEsemplariDi),
    {1, HintEntry::Group, "element", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniRisultatoControlloSeElementoEStatoCliccato),
    Cmd(2, cmd::OttieniRisultatoControlloSeElementoECliccato),
    Cmd(2, cmd::OttieniRisultatoControlloSeElementoHaToccatoIlBordoDellaFinestra),
    Cmd(2, cmd::OttieniRisultatoControlloSeCiSonoElementiInQuestoPunto),
    Cmd(2, cmd::OttieniDistanzaTraDueElementi),
    Cmd(1, cmd::OttieniUltimoEsemplareCliccato),
    {1, HintEntry::Group, "suon", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniSuono),
    Cmd(2, cmd::OttieniRisultatoControlloSeStaSuonando),
    Cmd(2, cmd::OttieniRisultatoControlloSeQuestoSuonoEInPausa),
    Cmd(2, cmd::OttieniPosizioneAttualeTracciaDelSuono),
    Cmd(2, cmd::OttieniLunghezzaTracciaDelSuono),
    {1, HintEntry::Group, "color", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniColoreRgb),
    Cmd(2, cmd::OttieniColoreHsv),
    Cmd(2, cmd::OttieniMiscelaColoriDa),
    Cmd(2, cmd::OttieniDifferenzaColori, true),
    Cmd(1, cmd::OttieniImmagine),
    Cmd(1, cmd::OttieniPosizioneParola),
    {1, HintEntry::Group, "dat", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniUnaData),
    Cmd(2, cmd::OttieniRisultatoControlloSeLaDataEOggi),
    Cmd(2, cmd::OttieniElementoDaQuestaData),
    Cmd(2, cmd::OttieniRisultatoConfrontoDate),
    Cmd(2, cmd::OttieniDifferenzaTraDueDate),
    Cmd(2, cmd::OttieniDatoDaTabella),
    Cmd(2, cmd::OttieniLaComponenteXDelVettoreDatoAngoloELunghezza),
    Cmd(2, cmd::OttieniLaComponenteYDelVettoreDatoAngoloELunghezza),
    {1, HintEntry::Group, " di", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniLArrotondamentoPerDifettoDi),
    Cmd(2, cmd::OttieniIlValoreInteroDi),
    Cmd(2, cmd::OttieniIlValoreDecimaleDi),
    Cmd(2, cmd::OttieniIlValoreAssolutoDi),
    Cmd(2, cmd::OttieniIlSegnoDi),
    Cmd(2, cmd::OttieniIlLogaritmoNaturaleDi),
    Cmd(2, cmd::OttieniIlLogaritmoInBase2Di),
    Cmd(2, cmd::OttieniIlLogaritmoInBase10Di),
    Cmd(2, cmd::OttieniIlLogaritmoInBaseNDi),
    Cmd(2, cmd::OttieniLaRadiceQuadrataDi),
    Cmd(2, cmd::OttieniIlSenoDi),
    Cmd(2, cmd::OttieniIlCosenoDi),
    Cmd(2, cmd::OttieniLaTangenteDi),
    Cmd(2, cmd::OttieniUnoACasoDiQuestiValori),
    Cmd(2, cmd::OttieniValoreIntonazioneDi),
    Cmd(2, cmd::OttieniPotenzaModulareDi),
    {1, HintEntry::Group, " tra", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniIlMassimoTra),
    Cmd(2, cmd::OttieniLaMediaTra),
    Cmd(2, cmd::OttieniLInterpolazioneLineareTra),
    Cmd(2, cmd::OttieniIlValoreLimitatoDellaVariabileTra),
    Cmd(2, cmd::OttieniDistanzaTraDuePunti),
    Cmd(2, cmd::OttieniDirezioneTraDuePunti),
    Cmd(2, cmd::OttieniUnValoreCompresoTraQuesti),
    Cmd(2, cmd::OttieniUnValoreInteroCompresoTraQuesti),
    Cmd(2, cmd::OttieniIlRestoDellaDivisioneTra),
    Cmd(2, cmd::OttieniIlQuozienteDellaDivisioneTra),
    Cmd(2, cmd::OttieniRisultatoControlloCollisioneTra),
    {1, HintEntry::Group, "attuale", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniDataAttualeComeTesto),
    Cmd(2, cmd::OttieniDataAttuale),
    Cmd(2, cmd::OttieniGiornoAttuale),
    Cmd(2, cmd::OttieniNomeDelGiornoAttuale),
    Cmd(2, cmd::OttieniMeseAttuale),
    Cmd(2, cmd::OttieniNomeDelMeseAttuale),
    Cmd(2, cmd::OttieniAnnoAttuale),
    {1, HintEntry::Group, "Arduino", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniConnessioneConArduino),
    Cmd(2, cmd::OttieniTestoDaArduino),
    {1, HintEntry::Group, "appunt", nullptr, nullptr, false},
    Cmd(2, cmd::OttieniTestoDagliAppunti),
    Cmd(2, cmd::OttieniRisultatoControlloSeCETestoNegliAppunti),
    Cmd(1, cmd::OttieniVolumeMicrofono),
    Cmd(1, cmd::OttieniUnPercorso),
    Cmd(1, cmd::OttieniVelocitaPercorrenzaPercorso),
    Cmd(1, cmd::OttieniGeneratoreDiParticelle),
    Cmd(1, cmd::OttieniParticella),
    {0, HintEntry::GroupWithout, "ottieni", nullptr, nullptr, false},
    {1, HintEntry::Group, "disegna", nullptr, nullptr, false},
    {2, HintEntry::Group, "mult", nullptr, nullptr, true},
    Cmd(3, cmd::DisegnaTestoMulticolore, true),
    Cmd(3, cmd::DisegnaCerchioMulticolore, true),
    Cmd(3, cmd::DisegnaRettangoloMulticolore, true),
    Cmd(3, cmd::DisegnaEllisseMulticolore, true),
    Cmd(3, cmd::DisegnaPoligonoRegolareMulticolore, true),
    Cmd(3, cmd::DisegnaLineaMulticolore, true),
    Cmd(3, cmd::DisegnaTriangoloMulticolore, true),
    Cmd(3, cmd::DisegnaSettoreCircolareMulticolore, true),
    Cmd(2, cmd::DisegnaTesto),
    Cmd(2, cmd::DisegnaCerchio),
    Cmd(2, cmd::DisegnaRettangolo),
    Cmd(2, cmd::DisegnaEllisse),
    Cmd(2, cmd::DisegnaPunto),
    Cmd(2, cmd::DisegnaPoligonoRegolare),
    Cmd(2, cmd::DisegnaLinea),
    Cmd(2, cmd::DisegnaTriangolo),
    Cmd(2, cmd::DisegnaImmagine),
    Cmd(2, cmd::DisegnaFotogramma),
    Cmd(2, cmd::DisegnaTabella),
    Cmd(2, cmd::DisegnaPixelArt),
    Cmd(2, cmd::DisegnaRighelli, true),
    Cmd(2, cmd::DisegnaGoniometro, true),
    Cmd(2, cmd::DisegnaSettoreCircolare),
    Cmd(2, cmd::DisegnaArco, true),
    {2, HintEntry::Group, "eff", nullptr, nullptr, false},
    Cmd(3, cmd::DisegnaEffettoSpecialeAnimatoPredefinito),
    Cmd(3, cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneCreato),
    Cmd(3, cmd::DisegnaEffettoSpecialeSuUnElementoQuandoVieneDistrutto),
    Cmd(3, cmd::DisegnaEffettoSpecialeSuUnElemento),
    {1, HintEntry::Group, "suon", nullptr, nullptr, false},
    Cmd(2, cmd::SuonaMelodia),
    Cmd(2, cmd::RiprendiASuonareQuestoSuono),
    {2, HintEntry::Command, nullptr, nullptr, "audio dinamico", false, &cmd::Suona},
    Cmd(2, cmd::FermaQuestoSuono),
    Cmd(2, cmd::InterrompiSuono),
    Cmd(2, cmd::SuonaAudioDinamico),
    Cmd(2, cmd::MettiInPausaQuestoSuono),
    {1, HintEntry::Group, "element", nullptr, nullptr, false},
    {2, HintEntry::Group, "distruggi", nullptr, nullptr, false},
    Cmd(3, cmd::DistruggiElementoQuandoQuestaSuaVariabileLocaleEquivaleA),
    Cmd(3, cmd::DistruggiElementoQuandoCollideCon),
    Cmd(3, cmd::DistruggiElementiCheSiTrovanoInQuestAreaRettangolare),
    Cmd(3, cmd::DistruggiElementiCheSiTrovanoInQuestAreaCircolare),
    Cmd(3, cmd::DistruggiElementoQuandoEsceDallaFinestra),
    Cmd(2, cmd::ModificaUnElemento),
    Cmd(2, cmd::MuoviUnElementoVersoUnPunto),
    Cmd(2, cmd::AssegnaUnPercorsoDaSeguireAUnElemento),
    Cmd(2, cmd::FermaMovimentoDiUnElemento),
    Cmd(2, cmd::TrasportaElementoAlLatoOppostoQuandoEsceDallaFinestra),
    Cmd(2, cmd::DistruggiQuestiElementiQuandoCollidonoTraLoro),
    Cmd(2, cmd::TimbraConQuestoElemento),
    Cmd(2, cmd::FaiParlareUnElemento),
    Cmd(2, cmd::FaiPensareUnElemento),
    Cmd(2, cmd::ImpostaElementoTrascinabile, true),
    Cmd(1, cmd::ImpostaVelocitaPercorrenzaPercorso),
    {1, HintEntry::Group, "esemplar", nullptr, nullptr, false},
    Cmd(2, cmd::CreaUnEsemplare),
    Cmd(2, cmd::DistruggiUnEsemplare),
    Cmd(2, cmd::DistruggiTuttiGliEsemplariDi),
    {1, HintEntry::Group, "crea", nullptr, nullptr, false},
    Cmd(2, cmd::CreaGifAnimata),
    Cmd(2, cmd::CreaClasseDiTasti),
    Cmd(2, cmd::CreaTabella),
    Cmd(2, cmd::CreaTastoVirtuale),
    Cmd(2, cmd::CreaInterruttore),
    Cmd(2, cmd::CreaCasellaDiSpunta),
    Cmd(2, cmd::CreaBarraDiControlloOrizzontale),
    Cmd(2, cmd::CreaBarraDiControlloVerticale),
    Cmd(2, cmd::CreaGruppoDiOpzioni),
    Cmd(2, cmd::CreaCasellaDiTestoMultilinea),
    Cmd(2, cmd::CreaCasellaDiTesto),
    Cmd(2, cmd::CreaUnOggetto),
    Cmd(1, cmd::EliminaImmagine),
    Cmd(1, cmd::ModificaAudioDinamico),
    Cmd(1, cmd::ModificaPosizioneAscoltatore),
    Cmd(1, cmd::InviaTestoAdArduino),
    Cmd(1, cmd::ImpostaPausa, true),
    {1, HintEntry::Group, "tabel", nullptr, nullptr, false},
    Cmd(2, cmd::ModificaTabella),
    Cmd(2, cmd::RiempiTabella),
    Cmd(2, cmd::DistruggiTabella),
    Cmd(2, cmd::EsportaTabella),
    Cmd(2, cmd::ImportaTabella),
    {1, HintEntry::Group, "file", nullptr, nullptr, false},
    Cmd(2, cmd::SovrascriviSuQuestoFile),
    Cmd(2, cmd::ScriviSuQuestoFile),
    Cmd(2, cmd::ScriviUnaNuovaLineaSuQuestoFile),
    {1, HintEntry::Group, "pa", nullptr, nullptr, false},
    Cmd(2, cmd::DisegnaDirettamenteDelleParticelle),
    Cmd(2, cmd::AttivaGeneratoreDiParticelleSoloPerUnIstante),
    Cmd(2, cmd::AttivaGeneratoreDiParticelle),
    Cmd(1, cmd::CopiaNegliAppunti),
    Cmd(1, cmd::ImpostaGriglia),
    Cmd(1, cmd::ImpostaSchermoIntero),
    Cmd(1, cmd::ImpostaTestoInUnaCasellaDiTesto),
    Cmd(1, cmd::DistruggiInterfaccia),
    Cmd(1, cmd::CancellaTimbri),
};

// The table with every command entry made a row from its command's row.
const std::vector<HintEntry>& Hints() {
    // Built at the first call and kept until the program ends, so the reference returned stays
    // valid and later calls cost nothing more.
    static const std::vector<HintEntry> kResolved = [] {
        // A copy, because kHints is constexpr and its entries cannot be filled in.
        std::vector<HintEntry> entries(std::begin(kHints), std::end(kHints));
        for (HintEntry& e : entries) {
            if (e.kind != HintEntry::Command) continue;
            const CommandRow& row = Command_Of(*e.command);
            // No Command entry may be left over: Hint_Template takes whatever is not a Row for a
            // group and would search for its null phrase. Depth, `unless` and `newer` stay as the
            // table wrote them.
            e.kind = HintEntry::Row;
            // `hintKey` takes precedence where the command has one, for a command that is to be
            // recognised by something other than its full words.
            e.phrase = row.hintKey ? row.hintKey : row.words;
            // Only the pointer is copied, so the command's row must keep its text alive. A null
            // template would make Hint_Template answer null at this row, as if nothing had
            // matched, without trying the rows after it.
            e.usage = row.hint;
        }
        return entries;
    }();
    return kResolved;
}

// Matches anywhere in the text, inside longer words too, and respects case: the key "Arduino" is
// not found in "arduino". `phrase` must not be null.
bool Holds(std::string_view text, const char* phrase) { return text.find(phrase) != std::string_view::npos; }

}  // namespace

// Newer rows are included and groups are left out. Neither `unless` nor the keys of the
// surrounding groups are passed on, so a phrase on its own may bring a different template from
// Hint_Template than the one listed beside it.
std::vector<HintRow> Hint_Rows() {
    std::vector<HintRow> rows;
    for (const HintEntry& e : Hints())
        if (e.kind == HintEntry::Row) rows.push_back({e.phrase, e.usage});
    return rows;
}

// The answer is the first match in table order, not the longest phrase or the one nearest the
// cursor. The pointer belongs to the command's row, and the caller must not free it. For "suona
// audio dinamico", the current table passes over the cmd::Suona row because of its `unless` and
// can reach cmd::SuonaAudioDinamico, while the older one stops at cmd::Suona.
const char* Hint_Template(std::string_view text, HintTable table) {
    const bool older = table == HintTable::Older;
    const std::vector<HintEntry>& hints = Hints();
    const size_t count = hints.size();
    // The loop has no step of its own, since the body moves `i` on by one entry or past a whole
    // group.
    for (size_t i = 0; i < count;) {
        // `i` already points at the next entry, so going into a group takes no further action.
        const HintEntry& e = hints[i++];
        if (e.kind == HintEntry::Row) {
            if (older && e.newer) continue;
            // The older table's "suona" row takes every "suona".
            if (Holds(text, e.phrase) && !(!older && e.unless && Holds(text, e.unless))) return e.usage;
            continue;
        }
        // For a Group the comparison is with false, so holding the key enters it; for GroupWithout
        // it is with true, so holding the key keeps the walk out. With "ottieni" as the key of
        // both top groups, exactly one of them is entered for a given text.
        const bool enter = !(older && e.newer) && Holds(text, e.phrase) != (e.kind == HintEntry::GroupWithout);
        // Jumps over nested groups along with their rows. Code without "disegna", at depth 1,
        // passes everything at depths 2 and 3 and resumes at the "suon" group. For an older search
        // this also drops all the rows of a newer group such as "mult", so the plain drawing rows
        // after it are tried instead.
        if (!enter)
            while (i < count && hints[i].depth > e.depth) ++i;
    }
    // RunSearch takes null as the sign to try the functions defined in the user's own code.
    return nullptr;
}
