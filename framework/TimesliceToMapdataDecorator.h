#ifndef FRAMEWORK_TIMESLICETOMAPDATADECORATOR_H
#define FRAMEWORK_TIMESLICETOMAPDATADECORATOR_H

#include <list>
#include <vector>

#include "framework/StoreDecorator.h"
#include "model/Attribute.h"
#include "model/PropertyList.h"
#include "utility/hHandle.h"

// Presents a store of time slices (class "seismic", subclass "timeslice") as
// gridded map data (class "mapdata", subclass "gridded").
//
// The time-slice store holds a line attribute ("CROSSLINE" when it has one,
// else "INLINE", Int32), "SLICE.TIME" (Float32, one per trace) and "TRACE"
// (Float32 samples, a fixed number per trace, with a first time and a sample
// rate). Its traces are taken to be ordered slice after slice, in ascending
// slice time with a constant step, and within a slice one trace per distinct
// line value in ascending order; this is not checked.
//
// The grid has S x L instances (S samples per trace, L distinct line values):
// instance k (from 1) is line index (k-1) mod L and sample index (k-1) div L.
// Its attributes are the line attribute, the other axis (the sample axis, in
// ascending values), and one Float32 "AMPLITUDE.<slice time>" per slice. Its
// one property, "XYZ_PLOT_ATTRIBUTES", names the first three of them.
//
// The attribute list, the property, the grid size and the axis values are
// fixed at construction. A range read asks the store again whether it has
// "CROSSLINE" and, for an amplitude, reads that slice's traces. Everything
// else that is not overridden here reaches the decorated store, the property
// iteration and count among them (hasProperty and findProperty look only at
// the decorator's own property).
class TimesliceToMapdataDecorator : public StoreDecorator {
 public:
  // Reads the layout of the time-slice store. A store without slice times or
  // line values, with two slice times that round to one whole number (one
  // amplitude name), whose "TRACE" has no fixed number of samples, or whose
  // grid would exceed 2^32 - 1 instances, is refused.
  explicit TimesliceToMapdataDecorator(hHandle<Store> const& store);
  ~TimesliceToMapdataDecorator() override;

  iterator findProperty(Property const& property) override;
  const_iterator findProperty(Property const& property) const override;
  iterator findProperty(hUCString const& name) override;
  const_iterator findProperty(hUCString const& name) const override;
  bool hasProperty(Property const& property) const override;
  bool hasProperty(hUCString const& name) const override;
  unsigned int getNInstances() const override;
  // "mapdata" and "gridded".
  hLCString getClass() const override;
  hLCString getSubClass() const override;
  std::list<Attribute> getAttributeList() const override;
  // Refused (an error report; the list is left as it was).
  void getAttributeList(std::list<Attribute>& list) const override;
  // Refused (an error report; an empty list is returned).
  std::list<Attribute> getAttributeList(hUCString const& className,
                                        AttributeMatch::AttributeMatchType mode) const override;
  // The first character of the name chooses what is read: 'C' and 'I' the
  // line values or the sample-axis values (by whether the store has
  // "CROSSLINE"), 'A' the amplitudes of the slice whose time follows the
  // first '.' of the name. Any other name is left as it was. The range must
  // lie within 1 to getNInstances(), first at most one above last.
  void read(Attribute& values, unsigned int first, unsigned int last) const override;
  // Refused (fatal).
  void read(Attribute& values, std::vector<unsigned int> const& instances) const override;
  void read(Attribute& values, Attribute const& groups, unsigned int first, unsigned int last) const override;
  void read(Attribute& values, KeyList const& keys) const override;
  // A map attribute, else the decorated store's attribute of that name.
  Attribute getAttribute(hUCString const& name) const override;
  // Whether the name is a map attribute (the decorated store is not asked).
  bool hasAttribute(hUCString const& name) const override;
  // Refused (fatal).
  Store& operator=(PropertyI const& properties) override;
  bool hasProperty(hUCString const& name) override;
  bool hasProperty(Property const& property) override;

 private:
  void myConstructAttributeList();
  void myConstructPropertyList();
  void myReadCrossline(Attribute& values, unsigned int first, unsigned int last) const;
  void myReadInline(Attribute& values, unsigned int first, unsigned int last) const;
  void myReadAmplitude(Attribute& values, unsigned int first, unsigned int last) const;
  // Reads the traces of the slice at time t into myTraceAttribute.
  void myReadSliceToTraces(float t) const;
  // The map attribute of that name, or the end of myAttributeList.
  std::list<Attribute>::const_iterator myFindAttribute(hUCString const& name) const;

  Attribute myCrosslineValues;
  Attribute mySliceTimes;
  mutable Attribute myTraceAttribute;
  int myFirstTime;
  int mySampleRate;
  int myNSamples;
  int myLastTime;
  PropertyList myPropertyList;
  std::list<Attribute> myAttributeList;
};

#endif
