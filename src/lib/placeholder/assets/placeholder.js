// Stand-in for the page when the build has no built page: says so, and answers nothing.
const root = document.getElementById("root");
root.innerHTML =
  '<main style="font:16px system-ui;margin:4rem auto;max-width:32rem;text-align:center">' +
  '<img src="/favicon.svg" width="96" height="96" alt="" />' +
  "<h1>Quillmark</h1><p>This build carries no page. Run <code>npm run build</code> in ui/ and build again.</p></main>";
