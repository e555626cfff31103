#include "shell/logic/program_folders.h"
