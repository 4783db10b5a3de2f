// Stands in for the treemap layout's bundle in a build made without Node and npm: the
// Costs view reads the null and says that the treemap is not in this build.
'use strict';
window.QuillfenTreemapLayout = null;
