/* A small native library for the tests: functions of every signature the
   runtime calls (doubles and texts, up to the argument limits), a result text
   the library owns, start-up and shut-down functions that leave a trace, and
   the runner interface's entry point. */
#include <stdio.h>
#include <string.h>

static int g_initialised;
static int g_finalised;
static char g_text[256];
static size_t g_tableSize;
typedef int (*MapFromPairs)(int n, ...);
typedef int (*MapAddReal)(int map, const char* key, double number);
static MapFromPairs g_mapFromPairs;
static MapAddReal g_mapAddReal;
typedef int (*BufferRead)(int buffer, void** memory, unsigned* size);
typedef void (*MemoryFree)(void* memory);
static BufferRead g_bufferRead;
static MemoryFree g_free;

/* The runtime's value as the runner interface hands it over: 16 bytes, kind 5
   is undefined, kind 0 a number. */
typedef struct { double number; unsigned flags; unsigned kind; } Value;
typedef void (*ArraySet)(Value* array, const Value* value, void* self, int index);
typedef void (*ArrayGet)(Value* result, Value* array, void* self, int index);
typedef void (*ArrayFromDoubles)(Value* out, int count, const double* numbers);
typedef void (*ValueFree)(Value* value);
typedef void (*Sleep)(long long microseconds);
typedef void* (*LockCreate)(const char* name);
typedef void (*LockUse)(void* lock);
typedef void (*MapAddBool)(int map, const char* key, int flag);
typedef void (*MapAddValue)(int map, const char* key, Value* value);
typedef void (*MapDestroy)(int map);
static ArraySet g_arraySet;
static ArrayGet g_arrayGet;
static ArrayFromDoubles g_arrayFromDoubles;
static ValueFree g_valueFree;
static Sleep g_sleep;
static LockCreate g_lockCreate;
static LockUse g_lockDestroy, g_lockEnter, g_lockLeave;
static MapAddBool g_mapAddBool;
static MapAddValue g_mapAddValue;
static MapDestroy g_mapDestroy;
typedef void (*StructCreate)(Value* out);
typedef void (*StructSetReal)(Value* object, const char* name, double number);
typedef int (*StructNames)(Value* object, const char** names, int* count);
typedef int (*ArrayLength)(Value* value);
static StructCreate g_structCreate;
static StructSetReal g_structSetReal;
static StructNames g_structNames;
static ArrayLength g_arrayLength;
typedef void (*ShowMessage)(const char* text);
static ShowMessage g_showMessage;
typedef int (*ListCreate)(void);
typedef int (*MapAddList)(Value* map, const char* key, Value* list);
typedef void (*ListAddMap)(Value* list, int map);
typedef void (*ListClear)(Value* list);
typedef void (*ListAddNumber)(Value* list, long long number);
static ListCreate g_listCreate;
static MapAddList g_mapAddList;
static ListAddMap g_listAddMap;
static ListClear g_listClear;
static ListAddNumber g_listAddNumber;
typedef int (*WhitelistAdd)(const char* path);
typedef int (*WhitelistAsk)(const char* path);
typedef const char* (*SaveFolder)(void);
static WhitelistAdd g_allowReadFolder, g_allowWriteFile;
static WhitelistAsk g_chosenOpenFolder, g_chosenSaveFile;
static SaveFolder g_saveFolder;

/* Web requests and downloads into sprites through the runner interface. */
typedef int (*AsyncProcess)(void* request, void* user, int* map);
typedef void (*AsyncComplete)(void* request);
typedef int (*HttpGet)(const char* url, const char* ignored, AsyncProcess process, AsyncComplete complete, void* user);
typedef int (*HttpRequest)(const char* url, const char* method, const char* headers, const void* body,
                           AsyncProcess process, AsyncComplete complete, void* user, int bodyLength);
typedef void* (*DownloadRecord)(int* index, int xOrigin, int yOrigin, int frames, int flags);
typedef const char* (*OptionText)(const char* package, const char* option);
typedef double (*OptionNumber)(const char* package, const char* option);
typedef int (*StartFlag)(void);
static HttpGet g_httpGet;
static HttpRequest g_httpRequest;
static AsyncProcess g_spriteDownloaded;
static AsyncComplete g_spriteDownloadEnd;
static DownloadRecord g_downloadRecord;
static OptionText g_optionText;
static OptionNumber g_optionNumber;
static StartFlag g_startFlag;
typedef void (*PostEvent)(int map, int eventNumber);
static PostEvent g_postEvent;
static int g_answered;
static void* g_answeredUser;

double ext_add2(double a, double b) { return a + b; }
double ext_none(void) { return 42; }

/* Sixteen doubles: each weighted by its position, so order and count show. */
double ext_sum16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                 double a8, double a9, double a10, double a11, double a12, double a13, double a14, double a15) {
    double v[16] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
    double sum = 0;
    for (int i = 0; i < 16; ++i) sum += v[i] * (i + 1);
    return sum;
}

double ext_length(const char* text) { return text ? (double)strlen(text) : -1; }

/* Real, text, real, text: a text result the library keeps. */
const char* ext_join(double a, const char* b, double c, const char* d) {
    snprintf(g_text, sizeof g_text, "%g|%s|%g|%s", a, b ? b : "(null)", c, d ? d : "(null)");
    return g_text;
}

const char* ext_null_text(void) { return NULL; }

double ext_init(void) { return ++g_initialised; }
double ext_final(void) { return ++g_finalised; }
double ext_initialised(void) { return g_initialised; }
double ext_finalised(void) { return g_finalised; }

/* The table is not kept by the runtime: copy the entries used later. */
void QVExtensionInitialise(void* const* table, size_t size) {
    g_tableSize = size;
    g_mapFromPairs = (MapFromPairs)table[47];
    g_mapAddReal = (MapAddReal)table[48];
    g_bufferRead = (BufferRead)table[51];
    g_free = (MemoryFree)table[6];
    g_arraySet = (ArraySet)table[23];
    g_arrayGet = (ArrayGet)table[24];
    g_valueFree = (ValueFree)table[27];
    g_arrayFromDoubles = (ArrayFromDoubles)table[29];
    g_sleep = (Sleep)table[40];
    g_lockCreate = (LockCreate)table[41];
    g_lockDestroy = (LockUse)table[42];
    g_lockEnter = (LockUse)table[43];
    g_lockLeave = (LockUse)table[44];
    g_mapAddBool = (MapAddBool)table[72];
    g_mapAddValue = (MapAddValue)table[73];
    g_mapDestroy = (MapDestroy)table[74];
    g_structCreate = (StructCreate)table[75];
    g_structSetReal = (StructSetReal)table[77];
    g_structNames = (StructNames)table[92];
    g_arrayLength = (ArrayLength)table[98];
    g_showMessage = (ShowMessage)table[2];
    g_listCreate = (ListCreate)table[56];
    g_allowReadFolder = (WhitelistAdd)table[67];
    g_allowWriteFile = (WhitelistAdd)table[70];
    g_chosenOpenFolder = (WhitelistAsk)table[81];
    g_chosenSaveFile = (WhitelistAsk)table[82];
    g_saveFolder = (SaveFolder)table[88];
    g_mapAddList = (MapAddList)table[57];
    g_listAddMap = (ListAddMap)table[58];
    g_listClear = (ListClear)table[60];
    g_listAddNumber = (ListAddNumber)table[66];
    g_httpGet = (HttpGet)table[33];
    g_httpRequest = (HttpRequest)table[35];
    g_spriteDownloaded = (AsyncProcess)table[36];
    g_spriteDownloadEnd = (AsyncComplete)table[37];
    g_downloadRecord = (DownloadRecord)table[38];
    g_optionText = (OptionText)table[95];
    g_optionNumber = (OptionNumber)table[96];
    g_startFlag = (StartFlag)table[97];
    g_postEvent = (PostEvent)table[45];
}

double ext_table_size(void) { return (double)g_tableSize; }

/* A map made through the runner interface: {"name": text, "value": value, "twice": 2 * value}. */
double ext_make_map(const char* name, double value) {
    if (!g_mapFromPairs || !g_mapAddReal) return -1;
    int map = g_mapFromPairs(2, "name", 0.0, name, "value", value, (const char*)0);
    g_mapAddReal(map, "twice", 2 * value);
    return map;
}

/* The sum of a buffer's used bytes read through the runner interface; -1
   when there is no such buffer. */
double ext_buffer_sum(double buffer) {
    void* memory = 0;
    unsigned size = 0;
    if (!g_bufferRead || !g_bufferRead((int)buffer, &memory, &size)) return -1;
    double sum = 0;
    for (unsigned i = 0; i < size; ++i) sum += ((unsigned char*)memory)[i];
    if (memory) g_free(memory);
    return sum;
}

/* Adds to a map through the runner interface: "flag" true and "numbers" an
   array made from doubles, its element 1 then set to 7; a null key adds
   nothing. Works under a lock of its own after a zero sleep. Returns element 2
   read back through the interface, or -1 when an entry is missing. */
double ext_map_extras(double map) {
    if (!g_arraySet || !g_arrayGet || !g_valueFree || !g_arrayFromDoubles || !g_sleep || !g_lockCreate ||
        !g_lockDestroy || !g_lockEnter || !g_lockLeave || !g_mapAddBool || !g_mapAddValue)
        return -1;
    void* lock = g_lockCreate("native_test");
    g_lockEnter(lock);
    g_sleep(0);
    g_mapAddBool((int)map, "flag", 1);
    const double numbers[3] = {1.5, 2.5, 3.5};
    Value array = {0, 0, 5};
    g_arrayFromDoubles(&array, 3, numbers);
    Value seven = {7, 0, 0};
    g_arraySet(&array, &seven, 0, 1);
    g_mapAddValue((int)map, "numbers", &array);
    g_mapAddValue((int)map, 0, &array);
    Value third = {0, 0, 5};
    g_arrayGet(&third, &array, 0, 2);
    g_valueFree(&array);
    g_lockLeave(lock);
    g_lockDestroy(lock);
    g_lockDestroy(0);
    return third.kind == 0 ? third.number : -2;
}

double ext_destroy_map(double map) {
    if (!g_mapDestroy) return -1;
    g_mapDestroy((int)map);
    return 0;
}

/* A struct {alpha, beta} made through the runner interface, its member names
   asked for with room for one and then for eight: "total/written" of each,
   the names in alphabetical order, and the array length entry's answer for a
   struct. */
const char* ext_struct_names(void) {
    if (!g_structCreate || !g_structSetReal || !g_structNames || !g_arrayLength || !g_valueFree) return "missing";
    Value object = {0, 0, 5};
    g_structCreate(&object);
    g_structSetReal(&object, "alpha", 1);
    g_structSetReal(&object, "beta", 2);
    const char* names[8] = {0};
    int one = 1, eight = 8;
    int totalOne = g_structNames(&object, names, &one);
    int totalEight = g_structNames(&object, names, &eight);
    const char* first = names[0] ? names[0] : "(null)";
    const char* second = names[1] ? names[1] : "(null)";
    if (strcmp(first, second) > 0) {
        const char* swap = first;
        first = second;
        second = swap;
    }
    snprintf(g_text, sizeof g_text, "%d/%d %d/%d %s,%s %d", totalOne, one, totalEight, eight, first, second,
             g_arrayLength(&object));
    g_valueFree(&object);
    return g_text;
}

double ext_show_message(const char* text) {
    if (!g_showMessage) return -1;
    g_showMessage(text);
    return 1;
}

/* Lists through the runner interface: a list of 4 and 9 put in the map under
   "items", and a second list that takes a new map and is then cleared, which
   destroys that map. "items list, cleared list, its former map". */
const char* ext_lists(double map) {
    if (!g_listCreate || !g_mapAddList || !g_listAddMap || !g_listClear || !g_listAddNumber || !g_mapFromPairs)
        return "missing";
    Value items = {g_listCreate(), 0, 0};
    g_listAddNumber(&items, 4);
    g_listAddNumber(&items, 9);
    Value owner = {map, 0, 0};
    g_mapAddList(&owner, "items", &items);
    Value cleared = {g_listCreate(), 0, 0};
    int inner = g_mapFromPairs(1, "k", 1.0, (const char*)0);
    g_listAddMap(&cleared, inner);
    g_listClear(&cleared);
    snprintf(g_text, sizeof g_text, "%d %d %d", (int)items.number, (int)cleared.number, inner);
    return g_text;
}

/* A file in the save folder allowed for saving, then a folder outside every
   sandbox root offered for reading: "added asked refused asked" as 0 or 1. */
const char* ext_whitelist(void) {
    if (!g_allowReadFolder || !g_allowWriteFile || !g_chosenOpenFolder || !g_chosenSaveFile || !g_saveFolder)
        return "missing";
    char inside[1024];
    snprintf(inside, sizeof inside, "%schosen.txt", g_saveFolder());
    int added = g_allowWriteFile(inside) != 0;
    int asked = g_chosenSaveFile(inside) != 0;
    int outside = g_allowReadFolder("/etc") != 0;
    int outsideAsked = g_chosenOpenFolder("/etc/hosts") != 0;
    snprintf(g_text, sizeof g_text, "%d %d %d %d", added, asked, outside, outsideAsked);
    return g_text;
}

/* A two-frame sprite downloaded from the address: the new sprite's index, or
   -1 when an entry is missing or the request was not made. */
double ext_download_sprite(const char* url) {
    if (!g_httpGet || !g_spriteDownloaded || !g_spriteDownloadEnd || !g_downloadRecord) return -1;
    int index = -1;
    void* record = g_downloadRecord(&index, 0, 0, 2, 0);
    if (!record || g_httpGet(url, 0, g_spriteDownloaded, g_spriteDownloadEnd, record) < 0) return -1;
    return index;
}

static int Answered(void* request, void* user, int* map) {
    (void)request;
    (void)map;
    ++g_answered;
    g_answeredUser = user;
    return -1; /* no event */
}

/* A PUT with a header line and a body; its answer is counted. */
double ext_put(const char* url, const char* body) {
    if (!g_httpRequest) return -1;
    return g_httpRequest(url, "PUT", "X-Test: yes\r\n", body, Answered, 0, &g_answered, (int)strlen(body));
}

double ext_answered(void) { return g_answeredUser == &g_answered ? g_answered : -g_answered; }

/* The options as text and number, and the header's start flag: "label|speed-as-text|speed|flag". */
const char* ext_options(void) {
    if (!g_optionText || !g_optionNumber || !g_startFlag) return "missing";
    char label[64];
    snprintf(label, sizeof label, "%s", g_optionText("NativeTest", "label"));
    snprintf(g_text, sizeof g_text, "%s|%s|%g|%d", label, g_optionText("NativeTest", "speed"),
             g_optionNumber("NativeTest", "speed"), g_startFlag());
    return g_text;
}

/* What the options file's start-up call was given; "" before it. */
static char g_preGraphics[256];
double PreGraphicsInitialisation(const char* argument) {
    snprintf(g_preGraphics, sizeof g_preGraphics, "%s", argument ? argument : "(null)");
    return 1;
}
const char* ext_pregraphics(void) { return g_preGraphics; }

/* An asynchronous event of the given number whose map holds "from": "library". */
double ext_post_event(double number) {
    if (!g_postEvent || !g_mapFromPairs) return -1;
    g_postEvent(g_mapFromPairs(1, "from", 0.0, "library", (const char*)0), (int)number);
    return 0;
}
