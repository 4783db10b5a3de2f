// A bare page's glTF viewer: three.js's own GLTFLoader reads an exported GLB as any
// client would, and one frame is drawn from above the scene, the camera fitted to what
// it holds. Bundled by esbuild when the test runs; `window.renderGlb` is its entry.
import * as THREE from 'three';
import { GLTFLoader } from 'three/examples/jsm/loaders/GLTFLoader.js';

const SKY = 0xbfd8ee;

window.renderGlb = async (base64, width, height) => {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const gltf = await new GLTFLoader().parseAsync(bytes.buffer, '');
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(SKY);
  scene.add(gltf.scene);
  scene.add(new THREE.HemisphereLight(0xffffff, 0x5a4a3a, 1.6));
  const sun = new THREE.DirectionalLight(0xffffff, 2.2);
  sun.position.set(0.6, 1.0, 0.4);
  scene.add(sun);

  // Looking down at the scene's centre from the south-east, far enough to see all of it.
  const box = new THREE.Box3().setFromObject(gltf.scene);
  const centre = box.getCenter(new THREE.Vector3());
  const size = box.getSize(new THREE.Vector3());
  const radius = 0.5 * Math.max(size.x, size.z);
  const camera = new THREE.PerspectiveCamera(40, width / height, 0.5, 20 * radius + 10);
  camera.position.set(centre.x + 0.55 * radius, centre.y + 0.8 * radius, centre.z + 0.75 * radius);
  camera.lookAt(centre);

  const canvas = document.createElement('canvas');
  document.body.appendChild(canvas);
  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(1);
  renderer.setSize(width, height);
  renderer.render(scene, camera);

  // What was drawn, for the test: how much of the frame is not sky, and how varied it is.
  const copy = document.createElement('canvas');
  copy.width = width;
  copy.height = height;
  const context = copy.getContext('2d');
  context.drawImage(canvas, 0, 0);
  const pixels = context.getImageData(0, 0, width, height).data;
  const skyBytes = [(SKY >> 16) & 255, (SKY >> 8) & 255, SKY & 255];  // as drawn: sRGB
  let covered = 0;
  const colours = new Set();
  for (let i = 0; i < pixels.length; i += 4) {
    const d = Math.abs(pixels[i] - skyBytes[0]) + Math.abs(pixels[i + 1] - skyBytes[1]) + Math.abs(pixels[i + 2] - skyBytes[2]);
    if (d > 12) ++covered;
    colours.add(((pixels[i] >> 3) << 10) | ((pixels[i + 1] >> 3) << 5) | (pixels[i + 2] >> 3));
  }
  let meshes = 0;
  gltf.scene.traverse((object) => { if (object.isMesh) ++meshes; });
  return {
    covered: covered / (width * height),
    colours: colours.size,
    meshes,
    png: canvas.toDataURL('image/png'),
  };
};
