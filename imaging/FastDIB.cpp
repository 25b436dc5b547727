#include "imaging/FastDIB.h"
