#pragma once
// The program's main database connection, opened by the connect routines and used by every
// data routine.

#include "data/Ado.h"

namespace tv {

inline Connection gConn;

}  // namespace tv
