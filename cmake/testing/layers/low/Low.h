// (a header of the lower layer)
