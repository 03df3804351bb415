#include "Options_F.h"
