#include "app/main_window.h"

int run_program() { return 0; }
