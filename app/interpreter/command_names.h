// The handle of every language row: a named constant holding the words a
// student types. The row takes its words from it, and every reader that
// must name a row (the keyword table's places, the colouring steps, the
// hint walk, the palette's pages, the rewriters, a pass that looks for a
// command) names it by its handle, so the words are written once, the
// compiler refuses a name no handle has, and Command_Of finds the row (a
// handle no row takes stops the program). The handles stand by family, in
// the families' order; a new command adds its handle under its family.
#pragma once

// Gives a command phrase one compile-time constant that its row and its readers can share. A
// CommandName wraps a pointer to a string literal, and its conversion lets a handle stand where a
// const char* is wanted, as in CommandRow::words. Command_Of passes the wrapped words to
// Command_Named, which compares text, so a handle reaches its row by its characters and not by its
// address. That match is exact: accents, apostrophes, capitals and underscores all count. The
// order of the constants has no effect on lookup, because Command_Rows sets the order in which
// rows are searched.
struct CommandName {
    // Not owned and never freed. The handles below point at string literals, which live as long as
    // the program; a pointer into a temporary string would dangle in the row that copies it.
    const char* words;
    // Implicit, so a handle can initialise a const char* member directly. It does not carry a
    // handle on to std::string_view, since C++ allows one user-defined conversion in an implicit
    // chain; hence Command_Of passes name.words. Comparing two handles with == compares their
    // pointers, so compare text through a string_view instead.
    constexpr operator const char*() const { return words; }
};

namespace cmd {

// families/drawing/drawing_shapes.cpp
inline constexpr CommandName DisegnaRighelli{"disegna righelli"};
inline constexpr CommandName DisegnaGoniometro{"disegna goniometro"};
// The same words open "disegna cerchio multicolore". Command_Find compares whole strings, so a
// search for the short phrase cannot land on the longer row, whichever of the two stands first.
inline constexpr CommandName DisegnaCerchio{"disegna cerchio"};
// Without its last word this is the phrase of DisegnaCerchio, the pattern
// WordColour::RedAfterShorter describes. A row coloured that way depends on the shorter command
// having been coloured at an earlier step.
inline constexpr CommandName DisegnaCerchioMulticolore{"disegna cerchio multicolore"};
inline constexpr CommandName DisegnaRettangoloMulticolore{"disegna rettangolo multicolore"};
inline constexpr CommandName DisegnaTriangoloMulticolore{"disegna triangolo multicolore"};
inline constexpr CommandName DisegnaEllisseMulticolore{"disegna ellisse multicolore"};
inline constexpr CommandName DisegnaEllisse{"disegna ellisse"};
inline constexpr CommandName DisegnaTriangolo{"disegna triangolo"};
inline constexpr CommandName DisegnaLinea{"disegna linea"};
inline constexpr CommandName DisegnaLineaMulticolore{"disegna linea multicolore"};
inline constexpr CommandName DisegnaPunto{"disegna punto"};
inline constexpr CommandName DisegnaRettangolo{"disegna rettangolo"};

// families/drawing/drawing_images.cpp
inline constexpr CommandName DisegnaImmagine{"disegna immagine"};
inline constexpr CommandName DisegnaFotogramma{"disegna fotogramma"};

// families/drawing/drawing_sectors.cpp
inline constexpr CommandName DisegnaSettoreCircolare{"disegna settore circolare"};
// None of the connectives that Command_Entry joins occurs here, so without a keywordEntry the
// entry equals the words and the token is "disegna_settore_circolare_multicolore".
inline constexpr CommandName DisegnaSettoreCircolareMulticolore{"disegna settore circolare multicolore"};
inline constexpr CommandName DisegnaArco{"disegna arco"};
inline constexpr CommandName DisegnaPoligonoRegolare{"disegna poligono regolare"};
inline constexpr CommandName DisegnaPoligonoRegolareMulticolore{"disegna poligono regolare multicolore"};

// families/drawing/drawing_text.cpp
inline constexpr CommandName DisegnaTesto{"disegna testo"};
inline constexpr CommandName DisegnaTestoMulticolore{"disegna testo multicolore"};

// families/drawing/drawing_values.cpp
inline constexpr CommandName OttieniStileTesto{"ottieni stile testo"};
inline constexpr CommandName OttieniColoreRgb{"ottieni colore rgb"};
inline constexpr CommandName OttieniMiscelaColoriDa{"ottieni miscela colori da"};
inline constexpr CommandName OttieniColoreHsv{"ottieni colore hsv"};
inline constexpr CommandName OttieniImmagine{"ottieni immagine"};
// The connective "di" is not one that Command_Entry joins, so it keeps its spaces in the entry and
// gets underscores only when Command_Token replaces every space.
inline constexpr CommandName OttieniColoreDiQuestoPixel{"ottieni colore di questo pixel"};
inline constexpr CommandName OttieniDifferenzaColori{"ottieni differenza colori"};
inline constexpr CommandName ImpostaGriglia{"imposta griglia"};
inline constexpr CommandName SalvaSchermata{"salva schermata"};
inline constexpr CommandName EliminaImmagine{"elimina immagine"};

// families/numbers/trigonometry_commands.cpp
inline constexpr CommandName OttieniIlSenoDi{"ottieni il seno di"};
inline constexpr CommandName OttieniIlCosenoDi{"ottieni il coseno di"};
inline constexpr CommandName OttieniLaTangenteDi{"ottieni la tangente di"};
// An identifier cannot hold an apostrophe, so "l'arcoseno" becomes LArcoseno in the name. The
// words keep the apostrophe, and so does the token: "ottieni_l'arcoseno_di" when the row has no
// keywordEntry.
inline constexpr CommandName OttieniLArcosenoDi{"ottieni l'arcoseno di"};
inline constexpr CommandName OttieniLArcocosenoDi{"ottieni l'arcocoseno di"};
inline constexpr CommandName OttieniLArcotangenteDi{"ottieni l'arcotangente di"};
// The 2 is a word of its own, with a space on both sides, although the name runs it together.
// Writing "arcotangente2" in a lookup by words would find no row through this handle.
inline constexpr CommandName OttieniLArcotangente2Di{"ottieni l'arcotangente 2 di"};
// This handle and the next differ only in the order of "radianti" and "gradi". Swapping them still
// compiles and still names a valid phrase, so neither the compiler nor the lookup reports the
// mistake.
inline constexpr CommandName OttieniIlValoreConvertitoDaRadiantiAGradiDi{
    "ottieni il valore convertito da radianti a gradi di"};
inline constexpr CommandName OttieniIlValoreConvertitoDaGradiARadiantiDi{
    "ottieni il valore convertito da gradi a radianti di"};
// The " del " inside is joined to both neighbours, which gives the entry "ottieni la componente
// x_del_vettore dato angolo e lunghezza" unless the row sets a keywordEntry. The single letter x
// thus becomes part of a longer word before the remaining spaces are joined.
inline constexpr CommandName OttieniLaComponenteXDelVettoreDatoAngoloELunghezza{
    "ottieni la componente x del vettore dato angolo e lunghezza"};
inline constexpr CommandName OttieniLaComponenteYDelVettoreDatoAngoloELunghezza{
    "ottieni la componente y del vettore dato angolo e lunghezza"};
inline constexpr CommandName OttieniDistanzaTraDuePunti{"ottieni distanza tra due punti"};
inline constexpr CommandName OttieniDirezioneTraDuePunti{"ottieni direzione tra due punti"};
inline constexpr CommandName OttieniDifferenzaAngolareTra{"ottieni differenza angolare tra"};

// families/numbers/maths_commands.cpp
inline constexpr CommandName OttieniLArrotondamentoPerDifettoDi{"ottieni l'arrotondamento per difetto di"};
// In Italian "per eccesso" means rounding up, and "per difetto" in the handle before it means
// rounding down. Those two words are all that separates the phrases.
inline constexpr CommandName OttieniLArrotondamentoPerEccessoDi{"ottieni l'arrotondamento per eccesso di"};
inline constexpr CommandName OttieniIlValoreInteroDi{"ottieni il valore intero di"};
inline constexpr CommandName OttieniIlValoreDecimaleDi{"ottieni il valore decimale di"};
inline constexpr CommandName OttieniIlValoreAssolutoDi{"ottieni il valore assoluto di"};
inline constexpr CommandName OttieniIlSegnoDi{"ottieni il segno di"};
inline constexpr CommandName OttieniIlMassimoTra{"ottieni il massimo tra"};
inline constexpr CommandName OttieniIlMinimoTra{"ottieni il minimo tra"};
inline constexpr CommandName OttieniLaMediaTra{"ottieni la media tra"};
// The name drops the accent of "più" but the words keep it. Lookup compares bytes, so "piu"
// without the accent matches nothing here, and the file's encoding must stay the same as that of
// the text it is compared with.
inline constexpr CommandName OttieniIlValorePiuVicinoAllaMediaTra{
    "ottieni il valore più vicino alla media tra"};
inline constexpr CommandName OttieniLInterpolazioneLineareTra{"ottieni l'interpolazione lineare tra"};
// " della " shrinks to the same "_del_" as " del " does, so the derived entry is "ottieni il
// valore limitato_del_variabile tra". The gender of the connective is lost there, which is why an
// entry must not be used as the words.
inline constexpr CommandName OttieniIlValoreLimitatoDellaVariabileTra{
    "ottieni il valore limitato della variabile tra"};
inline constexpr CommandName OttieniLaFunzioneEsponenzialeDi{"ottieni la funzione esponenziale di"};
inline constexpr CommandName OttieniIlLogaritmoNaturaleDi{"ottieni il logaritmo naturale di"};
inline constexpr CommandName OttieniIlLogaritmoInBase2Di{"ottieni il logaritmo in base 2 di"};
inline constexpr CommandName OttieniIlLogaritmoInBase10Di{"ottieni il logaritmo in base 10 di"};
// The n is a plain letter of the phrase, not a placeholder. Lookup treats it as text, so "in base
// 3" does not find this command.
inline constexpr CommandName OttieniIlLogaritmoInBaseNDi{"ottieni il logaritmo in base n di"};
inline constexpr CommandName OttieniLaPotenzaDi{"ottieni la potenza di"};
inline constexpr CommandName OttieniIlQuadratroDi{"ottieni il quadratro di"};
inline constexpr CommandName OttieniLaRadiceQuadrataDi{"ottieni la radice quadrata di"};
// Derived entry: "ottieni il quoziente_del_divisione tra". The spaces around the connective
// disappear into the underscores, while the others stay until Command_Token joins them.
inline constexpr CommandName OttieniIlQuozienteDellaDivisioneTra{"ottieni il quoziente della divisione tra"};
inline constexpr CommandName OttieniIlRestoDellaDivisioneTra{"ottieni il resto della divisione tra"};
inline constexpr CommandName OttieniPotenzaModulareDi{"ottieni potenza modulare di"};
inline constexpr CommandName OttieniRisultatoEspressioneDaTesto{"ottieni risultato espressione da testo"};

// families/numbers/randomness_commands.cpp
inline constexpr CommandName OttieniUnoACasoDiQuestiValori{"ottieni uno a caso di questi valori"};
inline constexpr CommandName OttieniUnValoreCompresoTraQuesti{"ottieni un valore compreso tra questi"};
// Only "intero" sets this phrase apart from the one before it. An earlier colouring step can give
// that word a span of its own, the case WordColour::RedAcrossMarked exists for, with the piece
// named in colourFind.
inline constexpr CommandName OttieniUnValoreInteroCompresoTraQuesti{
    "ottieni un valore intero compreso tra questi"};
// In UTF-8 the "à" takes two bytes, neither of which equals a space. Command_Token can therefore
// work byte by byte and leave the letter whole: "attiva_casualità_diversa_per_ogni_avvio".
inline constexpr CommandName AttivaCasualitaDiversaPerOgniAvvio{"attiva casualità diversa per ogni avvio"};

// families/numbers/logic_commands.cpp
inline constexpr CommandName OttieniLaNegazioneDi{"ottieni la negazione di"};

// families/tables/table_commands.cpp
inline constexpr CommandName CreaTabella{"crea tabella"};
inline constexpr CommandName DisegnaTabella{"disegna tabella"};
inline constexpr CommandName ModificaTabella{"modifica tabella"};
inline constexpr CommandName DistruggiTabella{"distruggi tabella"};
inline constexpr CommandName OttieniDatoDaTabella{"ottieni dato da tabella"};
inline constexpr CommandName RiempiTabella{"riempi tabella"};
inline constexpr CommandName EsportaTabella{"esporta tabella"};
inline constexpr CommandName ImportaTabella{"importa tabella"};

// families/elements/element_commands.cpp
inline constexpr CommandName CreaUnOggetto{"crea un oggetto"};
inline constexpr CommandName CreaUnEsemplare{"crea un esemplare"};

// families/elements/element_changes.cpp
inline constexpr CommandName ModificaUnElemento{"modifica un elemento"};
inline constexpr CommandName ImpostaElementoTrascinabile{"imposta elemento trascinabile"};
inline constexpr CommandName DistruggiQuestiElementiQuandoCollidonoTraLoro{
    "distruggi questi elementi quando collidono tra loro"};
inline constexpr CommandName DistruggiElementoQuandoCollideCon{"distruggi elemento quando collide con"};
// Shares everything after its first word with DistruggiElementoQuandoCollideCon. Code that
// recognises either command must look at the verb, not at the common ending "elemento quando
// collide con".
inline constexpr CommandName ModificaElementoQuandoCollideCon{"modifica elemento quando collide con"};

// families/elements/element_destroy.cpp
inline constexpr CommandName DistruggiElementoQuandoQuestaSuaVariabileLocaleEquivaleA{
    "distruggi elemento quando questa sua variabile locale equivale a"};
// These words already hold underscores where the handles around them hold spaces. Command_Find
// needs them exactly so, and the spaced phrase does not match this handle. Command_Entry finds no
// connective with spaces around it and Command_Token has no space to replace, so both leave the
// words as they are.
inline constexpr CommandName ScambiaElementoQuandoQuestaSuaVariabileLocaleEquivaleA{
    "scambia_elemento_quando_questa_sua_variabile_locale_equivale_a"};
inline constexpr CommandName OttieniRisultatoControlloSeEsistonoEsemplariDi{
    "ottieni risultato controllo se esistono esemplari di"};
inline constexpr CommandName DistruggiElementoQuandoEsceDallaFinestra{
    "distruggi elemento quando esce dalla finestra"};
// The apostrophe in "quest'area" is left alone: Command_Entry joins " dell'" but no other elided
// form. It therefore survives into the token, unlike the one in "dell'esemplare".
inline constexpr CommandName DistruggiElementiCheSiTrovanoInQuestAreaRettangolare{
    "distruggi elementi che si trovano in quest'area rettangolare"};
inline constexpr CommandName DistruggiElementiCheSiTrovanoInQuestAreaCircolare{
    "distruggi elementi che si trovano in quest'area circolare"};
inline constexpr CommandName DistruggiUnEsemplare{"distruggi un esemplare"};
inline constexpr CommandName DistruggiTuttiGliEsemplariDi{"distruggi tutti gli esemplari di"};
inline constexpr CommandName MuoviUnElementoVersoUnPunto{"muovi un elemento verso un punto"};
inline constexpr CommandName DistruggiElementiCheSiTrovanoInQuestoPunto{
    "distruggi elementi che si trovano in questo punto"};

// families/elements/element_drawing.cpp
inline constexpr CommandName FaiParlareUnElemento{"fai parlare un elemento"};
inline constexpr CommandName FaiPensareUnElemento{"fai pensare un elemento"};
inline constexpr CommandName TimbraConQuestoElemento{"timbra con questo elemento"};
inline constexpr CommandName CancellaTimbri{"cancella timbri"};

// families/elements/element_queries.cpp
inline constexpr CommandName TrasportaElementoAlLatoOppostoQuandoEsceDallaFinestra{
    "trasporta elemento al lato opposto quando esce dalla finestra"};
inline constexpr CommandName OttieniRisultatoControlloSeCiSonoElementiInQuestoPunto{
    "ottieni risultato controllo se ci sono elementi in questo punto"};
// " dell'" ends in an apostrophe instead of a space, and the replacement swallows it: the derived
// entry is "ottieni nome_del_esemplare più vicino a". The name and the words thus differ from the
// entry in different ways.
inline constexpr CommandName OttieniNomeDellEsemplarePiuVicinoA{"ottieni nome dell'esemplare più vicino a"};
inline constexpr CommandName OttieniNomeDellEsemplarePiuLontanoDa{
    "ottieni nome dell'esemplare più lontano da"};
inline constexpr CommandName OttieniNumeroEsemplariEsistentiDi{"ottieni numero esemplari esistenti di"};
inline constexpr CommandName OttieniNumeroTotaleDiEsemplariEsistenti{
    "ottieni numero totale di esemplari esistenti"};
inline constexpr CommandName OttieniRisultatoControlloSeElementoEStatoCliccato{
    "ottieni risultato controllo se elemento è stato cliccato"};
// Close to the handle before it: "è cliccato" speaks of the present state, "è stato cliccato" of a
// click that has happened. In both names the accented "è" is a bare E, which makes them easy to
// confuse.
inline constexpr CommandName OttieniRisultatoControlloSeElementoECliccato{
    "ottieni risultato controllo se elemento è cliccato"};
inline constexpr CommandName OttieniRisultatoControlloSeIlMouseEEntratoInQuestoElemento{
    "ottieni risultato controllo se il mouse è entrato in questo elemento"};
inline constexpr CommandName OttieniRisultatoControlloSeIlMouseEUscitoDaQuestoElemento{
    "ottieni risultato controllo se il mouse è uscito da questo elemento"};
inline constexpr CommandName OttieniUltimoEsemplareCliccato{"ottieni ultimo esemplare cliccato"};
// Here "della finestra" is joined, giving "il bordo_del_finestra" in the derived entry. In the
// next handle "dalla finestra" is a different connective and keeps its spaces.
inline constexpr CommandName OttieniRisultatoControlloSeElementoHaToccatoIlBordoDellaFinestra{
    "ottieni risultato controllo se elemento ha toccato il bordo della finestra"};
inline constexpr CommandName OttieniRisultatoControlloSeElementoEUscitoDallaFinestra{
    "ottieni risultato controllo se elemento è uscito dalla finestra"};
inline constexpr CommandName OttieniRisultatoControlloCollisioneTra{
    "ottieni risultato controllo collisione tra"};
// Begins like OttieniDistanzaTraDuePunti in the trigonometry group and differs in the last word
// alone. The two are separate commands, so a test on the common beginning cannot tell them apart.
inline constexpr CommandName OttieniDistanzaTraDueElementi{"ottieni distanza tra due elementi"};

// families/direction_game/direction_game_commands.cpp
inline constexpr CommandName UsaGiocoDelleDirezioni{"usa gioco delle direzioni"};
inline constexpr CommandName MuoviADestra{"muovi a destra"};
inline constexpr CommandName MuoviASinistra{"muovi a sinistra"};
inline constexpr CommandName MuoviInBasso{"muovi in basso"};
inline constexpr CommandName MuoviInAlto{"muovi in alto"};
// Holds the connective twice. Command_Entry finds the first " del " at index 13, resumes at 18 and
// finds the second at 23, which gives "cambia colore_del_corpo_del_personaggio".
inline constexpr CommandName CambiaColoreDelCorpoDelPersonaggio{"cambia colore del corpo del personaggio"};
// "degli" is not among the joined connectives, so only the later " del " changes: "cambia colore
// degli occhi_del_personaggio".
inline constexpr CommandName CambiaColoreDegliOcchiDelPersonaggio{
    "cambia colore degli occhi del personaggio"};

// families/pixel_art/pixel_art_commands.cpp
inline constexpr CommandName DisegnaPixelArt{"disegna pixel art"};

// families/sound/sound_commands.cpp
inline constexpr CommandName OttieniSuono{"ottieni suono"};
inline constexpr CommandName OttieniVolumeMicrofono{"ottieni volume microfono"};
// A single word that also begins "suona audio dinamico", "suona melodia" and "suona_v2".
// Whole-string comparison keeps the rows apart; a test for a common beginning would take all of
// them for this one.
inline constexpr CommandName Suona{"suona"};
inline constexpr CommandName SuonaAudioDinamico{"suona audio dinamico"};
inline constexpr CommandName ModificaAudioDinamico{"modifica audio dinamico"};
inline constexpr CommandName OttieniRisultatoControlloSeStaSuonando{
    "ottieni risultato controllo se sta suonando"};
inline constexpr CommandName MettiInPausaQuestoSuono{"metti in pausa questo suono"};
inline constexpr CommandName RiprendiASuonareQuestoSuono{"riprendi a suonare questo suono"};
inline constexpr CommandName FermaQuestoSuono{"ferma questo suono"};
inline constexpr CommandName OttieniRisultatoControlloSeQuestoSuonoEInPausa{
    "ottieni risultato controllo se questo suono è in pausa"};
// The derived entry ends in "traccia_del_suono", as does that of OttieniLunghezzaTracciaDelSuono.
// Changing the connective in the words changes the token too, so both must be considered together.
inline constexpr CommandName OttieniPosizioneAttualeTracciaDelSuono{
    "ottieni posizione attuale traccia del suono"};
inline constexpr CommandName OttieniLunghezzaTracciaDelSuono{"ottieni lunghezza traccia del suono"};
inline constexpr CommandName ModificaPosizioneAscoltatore{"modifica posizione ascoltatore"};
// The underscore belongs to the words and is not a joined space. With no space to replace, the
// derived token is the same text as the words.
inline constexpr CommandName SuonaV2{"suona_v2"};
inline constexpr CommandName SuonaMelodia{"suona melodia"};
inline constexpr CommandName ImpostaVolumePrincipale{"imposta volume principale"};
inline constexpr CommandName OttieniValoreVolumeDi{"ottieni valore volume di"};
inline constexpr CommandName OttieniVolumePrincipale{"ottieni volume principale"};
inline constexpr CommandName OttieniValoreIntonazioneDi{"ottieni valore intonazione di"};
inline constexpr CommandName InterrompiSuono{"interrompi suono"};
inline constexpr CommandName InterrompiTuttiISuoni{"interrompi tutti i suoni"};

// families/text/string_commands.cpp
inline constexpr CommandName OttieniNumeroDaTesto{"ottieni numero da testo"};
inline constexpr CommandName OttieniIlSimboloDiUnTestoAUnaDeterminataPosizione{
    "ottieni il simbolo di un testo a una determinata posizione"};
inline constexpr CommandName OttieniIlNumeroDiParoleSpecificateInUnTesto{
    "ottieni il numero di parole specificate in un testo"};
inline constexpr CommandName OttieniLunghezzaTesto{"ottieni lunghezza testo"};
inline constexpr CommandName OttieniTestoConParolaSostituita{"ottieni testo con parola sostituita"};
// Adds four words to the phrase of the handle before it. RedAfterShorter covers one extra word, so
// it does not describe this pair; RedOverEarlier is the mode that allows for a shorter command's
// span inside the words.
inline constexpr CommandName OttieniTestoConParolaSostituitaSoloLaPrimaVolta{
    "ottieni testo con parola sostituita solo la prima volta"};
inline constexpr CommandName OttieniTestoConInseritoAltroTestoAUnaDeterminataPosizione{
    "ottieni testo con inserito altro testo a una determinata posizione"};
inline constexpr CommandName OttieniUnPezzoDiQuestoTesto{"ottieni un pezzo di questo testo"};
inline constexpr CommandName OttieniPosizioneParola{"ottieni posizione parola"};
inline constexpr CommandName OttieniTestoMaiuscolo{"ottieni testo maiuscolo"};
inline constexpr CommandName OttieniTestoMinuscolo{"ottieni testo minuscolo"};

// families/text/cipher_commands.cpp
inline constexpr CommandName OttieniTestoCifrato{"ottieni testo cifrato"};
inline constexpr CommandName OttieniTestoDecifrato{"ottieni testo decifrato"};

// families/text/date_commands.cpp
inline constexpr CommandName OttieniDataAttuale{"ottieni data attuale"};
inline constexpr CommandName OttieniDataAttualeComeTesto{"ottieni data attuale come testo"};
inline constexpr CommandName OttieniSecondoAttuale{"ottieni secondo attuale"};
inline constexpr CommandName OttieniMinutoAttuale{"ottieni minuto attuale"};
inline constexpr CommandName OttieniOraAttuale{"ottieni ora attuale"};
inline constexpr CommandName OttieniGiornoAttuale{"ottieni giorno attuale"};
inline constexpr CommandName OttieniNomeDelGiornoAttuale{"ottieni nome del giorno attuale"};
inline constexpr CommandName OttieniMeseAttuale{"ottieni mese attuale"};
// The connective is joined here as in the name of the day: "ottieni nome_del_mese attuale".
// OttieniMeseAttuale has no connective, so its derived entry stays equal to its words.
inline constexpr CommandName OttieniNomeDelMeseAttuale{"ottieni nome del mese attuale"};
inline constexpr CommandName OttieniAnnoAttuale{"ottieni anno attuale"};
inline constexpr CommandName OttieniUnaData{"ottieni una data"};
inline constexpr CommandName OttieniRisultatoControlloSeLaDataEOggi{
    "ottieni risultato controllo se la data è oggi"};
inline constexpr CommandName OttieniElementoDaQuestaData{"ottieni elemento da questa data"};
inline constexpr CommandName OttieniRisultatoConfrontoDate{"ottieni risultato confronto date"};
inline constexpr CommandName OttieniDifferenzaTraDueDate{"ottieni differenza tra due date"};

// families/files/text_file_commands.cpp
inline constexpr CommandName ScriviSuQuestoFile{"scrivi su questo file"};
// The text "scrivi su questo file" is contained in this phrase, after "sovra". A plain substring
// search for ScriviSuQuestoFile would hit here as well, whereas Command_Find compares the full
// length and does not.
inline constexpr CommandName SovrascriviSuQuestoFile{"sovrascrivi su questo file"};
inline constexpr CommandName ScriviUnaNuovaLineaSuQuestoFile{"scrivi una nuova linea su questo file"};
inline constexpr CommandName OttieniTestoDaQuestoFile{"ottieni testo da questo file"};
inline constexpr CommandName OttieniUnaRigaDiTestoDaQuestoFile{"ottieni una riga di testo da questo file"};

// families/particles/particle_commands.cpp
inline constexpr CommandName DisegnaEffettoSpecialeAnimatoPredefinito{
    "disegna effetto speciale animato predefinito"};
inline constexpr CommandName DisegnaEffettoSpecialeSuUnElemento{"disegna effetto speciale su un elemento"};
inline constexpr CommandName DisegnaEffettoSpecialeSuUnElementoQuandoVieneDistrutto{
    "disegna effetto speciale su un elemento quando viene distrutto"};
inline constexpr CommandName DisegnaEffettoSpecialeSuUnElementoQuandoVieneCreato{
    "disegna effetto speciale su un elemento quando viene creato"};
// "delle" is not joined: the search for " del " needs a space straight after the l. The entry
// keeps its spaces, as it does for "usa gioco delle direzioni".
inline constexpr CommandName DisegnaDirettamenteDelleParticelle{"disegna direttamente delle particelle"};
inline constexpr CommandName AttivaGeneratoreDiParticelleSoloPerUnIstante{
    "attiva generatore di particelle solo per un istante"};
// This phrase is the beginning of the longer one before it. Row lookup gives the right row in
// either order, but a reader that replaces text in sequence must treat the longer phrase first or
// allow for the shorter one's result inside it.
inline constexpr CommandName AttivaGeneratoreDiParticelle{"attiva generatore di particelle"};
inline constexpr CommandName OttieniGeneratoreDiParticelle{"ottieni generatore di particelle"};
inline constexpr CommandName OttieniParticella{"ottieni particella"};

// families/paths/path_commands.cpp
inline constexpr CommandName OttieniUnPercorso{"ottieni un percorso"};
inline constexpr CommandName AssegnaUnPercorsoDaSeguireAUnElemento{
    "assegna un percorso da seguire a un elemento"};
// The " del " far inside the phrase is joined like any other, since Command_Entry searches the
// full length: "alla fine_del_percorso assegnato".
inline constexpr CommandName OttieniRisultatoControlloSeQuestoElementoEArrivatoAllaFineDelPercorsoAssegnato{
    "ottieni risultato controllo se questo elemento è arrivato alla fine del percorso assegnato"};
inline constexpr CommandName OttieniVelocitaPercorrenzaPercorso{"ottieni velocità percorrenza percorso"};
inline constexpr CommandName ImpostaVelocitaPercorrenzaPercorso{"imposta velocità percorrenza percorso"};
inline constexpr CommandName FermaMovimentoDiUnElemento{"ferma movimento di un elemento"};

// families/interface/interface_commands.cpp
inline constexpr CommandName MostraMessaggio{"mostra messaggio"};
inline constexpr CommandName OttieniRispostaDaDomanda{"ottieni risposta da domanda"};
inline constexpr CommandName OttieniTestoDaUtente{"ottieni testo da utente"};
inline constexpr CommandName CreaCasellaDiSpunta{"crea casella di spunta"};
inline constexpr CommandName CreaInterruttore{"crea interruttore"};
inline constexpr CommandName CreaGruppoDiOpzioni{"crea gruppo di opzioni"};
inline constexpr CommandName CreaCasellaDiTesto{"crea casella di testo"};
inline constexpr CommandName CreaCasellaDiTestoMultilinea{"crea casella di testo multilinea"};
inline constexpr CommandName ImpostaTestoInUnaCasellaDiTesto{"imposta testo in una casella di testo"};
inline constexpr CommandName CreaBarraDiControlloOrizzontale{"crea barra di controllo orizzontale"};
inline constexpr CommandName CreaBarraDiControlloVerticale{"crea barra di controllo verticale"};
inline constexpr CommandName DistruggiInterfaccia{"distruggi interfaccia"};

// families/interface/virtual_keys.cpp
inline constexpr CommandName CreaTastoVirtuale{"crea tasto virtuale"};
inline constexpr CommandName CreaClasseDiTasti{"crea classe di tasti"};
inline constexpr CommandName OttieniStatoTastoVirtuale{"ottieni stato tasto virtuale"};
inline constexpr CommandName DistruggiTastoVirtuale{"distruggi tasto virtuale"};

// families/interface/miscellaneous.cpp
inline constexpr CommandName EsciDalProgramma{"esci dal programma"};
inline constexpr CommandName RiavviaIlProgramma{"riavvia il programma"};
inline constexpr CommandName ImpostaSchermoIntero{"imposta schermo intero"};
inline constexpr CommandName CreaGifAnimata{"crea gif animata"};
inline constexpr CommandName CopiaNegliAppunti{"copia negli appunti"};
inline constexpr CommandName OttieniTestoDagliAppunti{"ottieni testo dagli appunti"};
// The name loses both the apostrophe and the accent of "c'è", leaving CE. The words need both,
// since the comparison does not fold either away.
inline constexpr CommandName OttieniRisultatoControlloSeCETestoNegliAppunti{
    "ottieni risultato controllo se c'è testo negli appunti"};
inline constexpr CommandName ImpostaPausa{"imposta pausa"};

// families/external/arduino_commands.cpp
inline constexpr CommandName OttieniConnessioneConArduino{"ottieni connessione con Arduino"};
// The capital A is part of the words. Neither Command_Find nor Command_Token changes case, so
// "arduino" in small letters does not match.
inline constexpr CommandName OttieniTestoDaArduino{"ottieni testo da Arduino"};
// Mixes spaces with an underscore of its own. The derived token "ottieni_testo_da_Arduino_raw" no
// longer shows which underscores were spaces, so words cannot be recovered from a token by turning
// underscores back into spaces.
inline constexpr CommandName OttieniTestoDaArduinoRaw{"ottieni testo da Arduino_raw"};
inline constexpr CommandName InviaTestoAdArduino{"invia testo ad Arduino"};

// families/external/external_declarations.cpp
inline constexpr CommandName ImportaFunzioneEsterna{"importa funzione esterna"};

}  // namespace cmd
