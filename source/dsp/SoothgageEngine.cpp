#include "SoothgageEngine.h"
