// The program's own configuration reader, the one the BBS's runs use: the preview reads
// Quorvane.cfg through it and nothing else.
#pragma once

#include "inputs/bulletin_config.h"
