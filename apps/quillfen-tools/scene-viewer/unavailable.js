// Stands in for the 3D view's bundle in a build made without Node and npm: the page reads
// the null and says that the 3D view is not in this build.
'use strict';
window.QuillfenSceneViewer = null;
