function states = cfs_warnings_shown ()
  % Makes sure that warnings without an identifier are issued, as the
  % module's warnings are, so that they can be seen in lastwarn; the
  % warnings switched off one by one stay off. Returns the states to
  % restore with warning (states).
  states = warning ();
  all = strcmp ({states.identifier}, 'all');
  if (any (all) && strcmp (states(find (all, 1)).state, 'on'))
    return;
  end
  warning ('on', 'all');
  for s = states(:)'
    if (~ strcmp (s.identifier, 'all') && ~ strcmp (s.state, 'on'))
      warning (s.state, s.identifier);
    end
  end
end
