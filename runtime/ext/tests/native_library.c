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
