// The builds without resources keep the database in the program's data.
#include "netplay/title_database.h"

namespace {

const uint8_t kTitleDatabase[] = {
#include "title_database.inc"
};

}  // namespace

bool GetTitleDatabase(const uint8_t** data, size_t* size) {
    *data = kTitleDatabase;
    *size = sizeof kTitleDatabase;
    return true;
}
