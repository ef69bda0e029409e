#include "myregex/uuid1.h"

#include <uuid/uuid.h>

std::string newUuid1() {
    uuid_t raw;
    uuid_generate_time(raw);
    char text[37];
    uuid_unparse_lower(raw, text);
    return std::string(text, 36);
}
