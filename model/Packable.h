#ifndef MODEL_PACKABLE_H
#define MODEL_PACKABLE_H

class Packer;

// An object that serialises itself into a typed message buffer as one frame:
// a frame opening with its own magic number and version, its fields as
// entries, and a frame end.
class Packable {
 public:
  virtual ~Packable();
  virtual void pack(Packer& packer) const = 0;
  virtual void unpack(Packer& packer) = 0;
};

#endif
