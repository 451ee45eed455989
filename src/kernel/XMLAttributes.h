#pragma once

#include "kernel/Attributes.h"

// The attributes of one element, as handed to XML callbacks.
class XMLAttributes : public Attributes {};
