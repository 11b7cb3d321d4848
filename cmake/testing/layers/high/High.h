// (a header of the higher layer)
