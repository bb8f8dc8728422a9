// orvanto-preview: plays the movie in the web SWF player (Ruffle) from the
// "ruffle" folder beside this script, in the element "orvanto-movie".
(function () {
  "use strict";
  var movie = { src: "$(src)", width: "$(width)", height: "$(height)" };
  var player = null;
  function start() {
    var holder = document.getElementById("orvanto-movie");
    if (!holder || !window.RufflePlayer || player) return;
    player = window.RufflePlayer.newest().createPlayer();
    // The notice about a software renderer would cover the movie.
    var quiet = document.createElement("style");
    quiet.textContent = "#hardware-acceleration-modal { display: none !important; }";
    if (player.shadowRoot) player.shadowRoot.appendChild(quiet);
    player.style.width = movie.width + "px";
    player.style.height = movie.height + "px";
    holder.appendChild(player);
    player.ruffle().load({
      url: movie.src,
      autoplay: "on",
      unmuteOverlay: "hidden",
      splashScreen: false,
      letterbox: "off",
      openUrlMode: "confirm",
      allowNetworking: "internal",
      publicPath: "ruffle/"
    });
  }
  window.orvantoPreview = {
    isPlaying: function () { return !!(player && player.ruffle().isPlaying); },
    stop: function () {
      if (!player) return;
      var api = player.ruffle();
      if (api.suspend) api.suspend(); else if (api.pause) api.pause();
    }
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
