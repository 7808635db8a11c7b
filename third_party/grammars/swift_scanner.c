/* The Swift grammar's scanner, built with one mend: its create function allocates the scanner state with
 * calloc(0, size) and then writes to it, a heap overflow. Here every calloc of that file asks for one
 * element. The scanner is compiled only through this file. */
#include <stdlib.h>
#define calloc(count, size) calloc(1, size)
#include "scanner.c"
