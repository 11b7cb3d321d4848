#ifndef DECORATORS_SELECTOPERATORBASE_H
#define DECORATORS_SELECTOPERATORBASE_H

#include <list>
#include <vector>

#include "model/Attribute.h"
#include "utility/hString.h"
#include "utility/hUCString.h"

// One item of an instance selection (see SelectOperatorCollection): either a
// select operator, which looks at some attributes of a batch of instances
// and marks each instance as chosen or not, or a logic operator, which says
// how the marks of the next select operator join what has been built so
// far. The base holds what every item has in common: a name (printed in the
// collection's messages), the names of the attributes it reads, a tolerance,
// its type and class and a debug flag. The code that builds a selection
// writes the concrete operators: each sets its class and type in its
// constructor and adds the names of the attributes it reads (each of one
// value an instance).
//   class Above : public SelectOperatorBase { ... evaluate marks value > limit ... };
//   hHandle<SelectOperatorBase> above(new Above("OFFSET", 500.0));
//   collection.addOperator(above);
class SelectOperatorBase {
 public:
  // The kinds of item the collection gives a meaning to; any other value is
  // a kind of select operator that only its operator knows (hence int-based:
  // every int is a valid type).
  enum OperatorType : int {
    LOGIC_NOT = 6,      // first: invert the next marks; later: aggregate OR NOT marks
    LOGIC_OR = 7,       // aggregate OR marks
    LOGIC_AND = 8,      // aggregate AND marks
    NO_ATTRIBUTES = 9,  // a select operator that reads no attribute values
  };
  // SELECTION marks a select operator; any other value a logic operator.
  enum OperatorClass : int {
    LOGIC = 1,
    SELECTION = 2,
  };

  // An empty name, no attribute names, tolerance 0, debug off; type and
  // class are the concrete operator's to set.
  SelectOperatorBase();
  virtual ~SelectOperatorBase();

  // Called once per batch: attributes holds one attribute per distinct name
  // of the collection's operators (ascending by name), each with the values
  // of instances first to last as its instances 1 to count. A select
  // operator sets byte i of marks (0 <= i < count) non-zero when instance
  // first + i meets its criterion and zero when not; a logic operator gets
  // a null marks and writes nothing. Nothing may be kept after the call.
  virtual void evaluate(std::list<Attribute>& attributes, int count, unsigned char* marks, unsigned int first,
                        unsigned int last) = 0;

  void setOperatorName(hString const& name);
  hString const& getOperatorName() const;
  // Calls doNewTolerance(current, tolerance) first, then keeps tolerance.
  void setTolerance(double tolerance);
  double getTolerance() const;
  void setOperatorType(OperatorType type);
  OperatorType getOperatorType() const;
  void setOperatorClass(OperatorClass operatorClass);
  OperatorClass getOperatorClass() const;
  // Stored and returned only.
  void setDebugMode(bool debug);
  bool getDebugMode() const;
  // Appends the name; a name added twice is listed twice.
  void addAttribute(hUCString const& name);
  int getNumAttributes() const;
  // The name at position (from 0, below getNumAttributes()).
  hUCString const& getAttributeName(int position) const;
  // Copies of all names, in the order added.
  std::vector<hUCString> getAllAttributeNames() const;

 protected:
  // Told of a new tolerance before it is kept (getTolerance still gives the
  // old one); does nothing here.
  virtual void doNewTolerance(double oldTolerance, double newTolerance);

 private:
  hString myOperatorName;
  std::vector<hUCString> myAttributeNames;
  double myTolerance;
  OperatorType myOperatorType;
  OperatorClass myOperatorClass;
  bool myDebugMode;
};

#endif
