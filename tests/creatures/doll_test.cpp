#include "creature_fixture.h"
