#ifndef MODEL_ATTRIBUTECHANGECOUNT_H
#define MODEL_ATTRIBUTECHANGECOUNT_H

// What a source of attributes offers to a reader that keeps what it learnt of
// those attributes (the infill table keeps the values of every attribute it
// has read): a number that moves on whenever the source's attributes may have
// changed, so that the reader asks the source by name again only then, and
// not on every call.
//
// The numbers come from one process-wide count (next): a source takes a new
// one when it is made and at every change of its attributes (an attribute
// added, removed, renamed or given another description; another buffer or
// attribute set presented; opened or closed), and a source that presents
// another object's attributes answers that object's number. A number is
// never taken twice, so the same answer from one source means the same
// attributes. A source answers 0 while it cannot vouch for its attributes
// (closed, say): the reader then asks by name.
//   AttributeChangeCount const* counted = dynamic_cast<AttributeChangeCount const*>(&set);
//   unsigned long long const seen = counted != nullptr ? counted->attributeChanges() : 0;
//   if (seen == 0 || seen != checked) { /* ask set.hasAttribute(name) */ }
class AttributeChangeCount {
 public:
  // The number of the source's latest change of its attributes; 0 for none
  // to rely on.
  virtual unsigned long long attributeChanges() const = 0;

  // A new number of the process-wide count, above every earlier one.
  static unsigned long long next();

 protected:
  AttributeChangeCount() = default;
  AttributeChangeCount(AttributeChangeCount const&) = default;
  AttributeChangeCount& operator=(AttributeChangeCount const&) = default;
  ~AttributeChangeCount() = default;
};

#endif
