function cfs_abandon (temp, marker, state)
  % Runs when cfswrite leaves, on every path: the file that it did not
  % close (state('h'), -1 when none is open) is closed, and a temporary
  % file that it did not move into place (state('placed')) is deleted with
  % the library's journal beside it, so that nothing half-written is left.
  % Then the target held open for editing (state('lock')) is let go, and
  % last the writer's lock file (marker, held as state('marker')), which
  % says to other writers that the temporary is alive, is deleted and let
  % go.
  h = state('h');
  if (h >= 0)
    cfs_close (h);
  end
  if (~ state('placed'))
    for f = {temp, [temp '-journal']}
      if (exist (f{1}, 'file') == 2)
        delete (f{1});
      end
    end
  end
  lock = state('lock');
  if (lock >= 0)
    cfs_close (lock);
  end
  m = state('marker');
  if (m >= 0 && ~ ispc ())
    % Removed while it is held, then let go.
    cfs_native_call ('unlock', marker, m);
  elseif (m >= 0)
    cfs_close (m);
    for f = {marker, [marker '-journal']}
      if (exist (f{1}, 'file') == 2)
        delete (f{1});
      end
    end
  end
end
