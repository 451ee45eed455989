/*
 * Returns the publisher key compiled in through the VELKA2_PUBLISHER_KEY build definition.
 */
#include "app/BuiltInKey.h"

const char* builtInPublisherKey() {
    return VELKA2_PUBLISHER_KEY;
}
