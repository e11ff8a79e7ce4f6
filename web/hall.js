// The hall of fame on the page: filled in by the next step.
"use strict";
