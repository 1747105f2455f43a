#pragma once
// Every metrology function in one include.

#include "metrology/metrology_error.h"
#include "metrology/number_format.h"
#include "metrology/piecewise_polynomial.h"
#include "metrology/reference_texts.h"
#include "metrology/resistance_thermometer.h"
#include "metrology/signal_scaling.h"
#include "metrology/thermocouple.h"
