#include "OptionsBack.h"
