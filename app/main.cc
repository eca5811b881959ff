#include "app/main_window.h"

int main() { return run_program(); }
