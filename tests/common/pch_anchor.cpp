// Nothing of its own: the unit the test programs' precompiled headers are made for.
