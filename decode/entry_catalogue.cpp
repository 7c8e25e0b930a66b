#include "entry_catalogue.h"
