#include "field_readers.h"
