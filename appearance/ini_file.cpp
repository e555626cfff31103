#include "appearance/ini_file.h"
