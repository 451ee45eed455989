/*
 * Supplies the test publisher's public key as the built-in publisher key.
 */
#include "TestKeys.h"
#include "app/BuiltInKey.h"

const char* builtInPublisherKey() {
    return kTestPublicKey;
}
