#include "runtime/Progress.h"

namespace tv {

Progress& noProgress() {
    struct Unwatched : Progress {
        bool report(double) override { return true; }
    };
    static Unwatched unwatched;
    return unwatched;
}

}  // namespace tv
