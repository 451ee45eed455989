#pragma once

// The publisher's public key this program was built with (64 hex digits), or "" for none.
// Each launcher program links exactly one definition.
const char* builtInPublisherKey();
