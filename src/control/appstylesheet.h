#pragma once

class QString;

// The dark look of the whole program, installed on the application by the
// control window; per-widget style sheets refine it.
QString appStyleSheet();
