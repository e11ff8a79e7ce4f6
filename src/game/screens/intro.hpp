#pragma once
// The intro: the maker's block, the title glyphs, the bands, the sparkle field and its twinkle.

void show_intro();  // returns when a key was taken or the twinkle has run its course
