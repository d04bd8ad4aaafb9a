/* A user's library as a program would import it from "estensioni/": numbers
   and texts in, a number out, and a count kept between calls so that a
   statement call, whose result is dropped, still shows. */
#include <string.h>

static double g_total;

/* Built a second time as the "system's" copy of the library, whose sum is
   off by 1000, so a test sees which of the two was loaded. */
#ifdef PROVA_SYSTEM_COPY
double somma(double a, double b) { return a + b + 1000; }
#else
double somma(double a, double b) { return a + b; }
#endif

/* The bytes of a text, so a test sees the whole UTF-8 text arrived. */
double byte_di(const char* text) { return text ? (double)strlen(text) : -1; }

double aggiungi(double amount) {
    g_total += amount;
    return g_total;
}

double totale(double) { return g_total; }

/* Five numbers: their weighted sum tells each one's place. */
double pesa(double a, double b, double c, double d, double e) { return a + 10 * b + 100 * c + 1000 * d + 10000 * e; }
