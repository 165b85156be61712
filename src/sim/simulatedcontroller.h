#pragma once
// The simulated controller's device engine lives here.
