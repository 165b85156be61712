// The translation unit that makes the test programs' shared precompiled headers; it holds
// nothing of its own.
