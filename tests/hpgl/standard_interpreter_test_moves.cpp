#include "tests/hpgl/standard_interpreter_test_support.h"
